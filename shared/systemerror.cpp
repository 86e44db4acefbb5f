/*
 * Gives Russian reasons for system errors, found either by code or by the text of a message. Both
 * ways use one table: reasonOf() looks a code up, while reasonOfText() compares the message with
 * the system's own wording for each listed code. What the table does not know keeps its number or
 * its original text.
 */
#include "shared/systemerror.h"

#include <cerrno>
#include <cstring>
#include <locale.h>

namespace kesti::shared {

namespace {

struct Reason {
    int code;
    const char *text;
};

// The codes a user meets with files, folders, disks and the network.
constexpr Reason kReasons[] = {
    {ENOENT, "нет такого файла или папки"},
    {EACCES, "нет прав доступа"},
    {EPERM, "операция не разрешена"},
    {ENOSPC, "на диске не осталось места"},
    {EDQUOT, "превышена дисковая квота"},
    {EROFS, "файловая система доступна только для чтения"},
    {EEXIST, "файл уже существует"},
    {EISDIR, "это папка, а не файл"},
    {ENOTDIR, "часть пути не является папкой"},
    {ENOTEMPTY, "папка не пуста"},
    {EBUSY, "файл или устройство заняты"},
    {ETXTBSY, "файл занят"},
    {EIO, "ошибка ввода-вывода"},
    {ENAMETOOLONG, "слишком длинное имя файла"},
    {ELOOP, "слишком много символических ссылок в пути"},
    {EXDEV, "файл нельзя перенести на другую файловую систему"},
    {EMFILE, "открыто слишком много файлов"},
    {ENFILE, "в системе открыто слишком много файлов"},
    {EFBIG, "файл слишком велик"},
    {ENOMEM, "недостаточно памяти"},
    {EINVAL, "недопустимый аргумент"},
    {EBADF, "неверный дескриптор файла"},
    {EAGAIN, "ресурс временно недоступен"},
    {EINTR, "операция прервана"},
    {ENXIO, "нет такого устройства или адреса"},
    {ENODEV, "нет такого устройства"},
    {ESTALE, "файл на сетевом диске больше недоступен"},
    {ENOEXEC, "файл не является программой"},
    {ENOTSUP, "операция не поддерживается"},
    {EPIPE, "канал закрыт"},
    {ETIMEDOUT, "время ожидания истекло"},
    {ECONNREFUSED, "в соединении отказано"},
    {ECONNRESET, "соединение сброшено"},
    {EHOSTUNREACH, "узел недоступен"},
    {ENETUNREACH, "сеть недоступна"},
};

// The codes of our own lie outside errno and are answered first; TargetIsFolder equals EISDIR and
// is found in the table. Null means unknown.
const char *known(int code)
{
    switch (code) {
    case TargetIsDevice: return "на месте файла устройство; оно не заменяется файлом";
    case TargetIsFifo: return "на месте файла канал (FIFO); он не заменяется файлом";
    case TargetIsSocket: return "на месте файла сокет; он не заменяется файлом";
    default: break;
    }
    for (const Reason &r : kReasons)
        if (r.code == code)
            return r.text;
    return nullptr;
}

// strerror() in English, as Qt and the database engine write it whatever
// the locale, and in the process's locale.
std::string englishText(int code)
{
    // Created once, on first use, and kept until the process ends. If it cannot be created the
    // text is empty, which the comparison skips.
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const char *text = c ? ::strerror_l(code, c) : nullptr;
    return text ? std::string(text) : std::string();
}

std::string localText(int code)
{
    char buf[256];
    // This is the GNU form, which may return a fixed string and leave buf untouched, so only the
    // returned pointer counts.
    const char *text = ::strerror_r(code, buf, sizeof buf);
    return text ? std::string(text) : std::string();
}

// Also drops final full stops, so "Permission denied.\n" becomes "Permission denied". The result
// is a view into the caller's text and lives no longer than it.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '.'))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::string reasonOf(int code)
{
    if (const char *text = known(code))
        return text;
    const std::string text = localText(code);
    // In an English locale code 71 on Linux gives "системная ошибка 71 (Protocol error)".
    std::string out = "системная ошибка " + std::to_string(code);
    if (!text.empty())
        out += " (" + text + ")";
    return out;
}

std::string reasonOfText(std::string_view text)
{
    const std::string_view whole = trimmed(text);
    // Messages often end in the system's text: "cannot open a.txt: Permission denied" leaves
    // "Permission denied", which matches EACCES. The last colon is taken because paths and
    // prefixes may contain others.
    const size_t colon = whole.rfind(": ");
    const std::string_view tail = colon == std::string_view::npos ? whole : trimmed(whole.substr(colon + 2));
    for (const Reason &r : kReasons) {
        // Both wordings are tried, since the message may come from a library that ignores the
        // locale.
        for (const std::string &system : {englishText(r.code), localText(r.code)})
            if (!system.empty() && (whole == system || tail == system))
                return r.text;
    }
    // No match: the text goes back as it came, untrimmed.
    return std::string(text);
}

} // namespace kesti::shared
