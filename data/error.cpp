/*
 * Gives a failure the words the user reads: a Russian reason chosen by its kind, joined to the
 * database's own text. The input may be an exception of another class; one that is not an Error
 * carries no kind, so its text is shown alone.
 */
#include "data/error.h"

namespace kesti {

const char *failureReason(Failure kind)
{
    switch (kind) {
    case Failure::Other: return "";
    case Failure::MissingFile: return "Файл базы данных не найден";
    case Failure::NotADatabase: return "Файл не является базой данных";
    case Failure::Authentication: return "Неверное имя пользователя или пароль";
    case Failure::InUse: return "Файл базы данных занят другой программой";
    case Failure::ReadOnly: return "База данных доступна только для чтения";
    case Failure::ServerUnreachable: return "Сервер базы данных не отвечает";
    case Failure::Lost: return "Соединение с базой данных потеряно";
    case Failure::Conflict: return "Запись изменена или заблокирована другим пользователем";
    case Failure::Permission: return "Недостаточно прав на базу данных";
    }
    return "";
}

std::string describeFailure(const std::exception &e)
{
    const auto *error = dynamic_cast<const Error *>(&e);
    const std::string text = e.what();
    if (!error || error->kind() == Failure::Other)
        return text;
    std::string out = failureReason(error->kind());
    out += '.';
    // An Error may be thrown with the reason itself as its text, as openDatabase() does for InUse;
    // the comparison keeps it from appearing twice.
    if (!text.empty() && text != failureReason(error->kind()))
        out += "\n" + text;
    return out;
}

} // namespace kesti
