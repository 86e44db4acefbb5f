#pragma once
// The firm's codes of one period in the identity table, as the register
// window shows and takes them: read and written in the main transaction, so
// that they are committed with the period.
#include <QObject>
#include <QString>

#include <memory>

namespace kesti {

class TDB;

struct FirmCodes {
    QString inn, kpp, okved, okpo, okfs;
    bool empty() const
    {
        return inn.isEmpty() && kpp.isEmpty() && okved.isEmpty() && okpo.isEmpty() && okfs.isEmpty();
    }
    bool operator==(const FirmCodes &) const = default;
};

class FirmIdentityStore : public QObject {
public:
    // Frees its statements before the data module's connection ends.
    explicit FirmIdentityStore(TDB &db, QObject *parent = nullptr);
    ~FirmIdentityStore() override;

    // The codes of a period; empty when it has none or the database has no
    // identity table.
    FirmCodes read(int masId);
    // The codes typed for a period, blanks around them dropped and an empty
    // one stored as null. Its row keeps where the period came from; a new
    // row says it was typed. Nothing is written for a period without a row
    // and without a code, nor where the table is missing. Throws Error.
    void write(int masId, const FirmCodes &codes);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A period made from another (a conversion) is the same firm: its row of
// the identity table, origin and all, is copied in the data module's open
// transaction. Nothing where the source has no row or the table is
// missing. Throws Error.
void copyFirmIdentity(TDB &db, int fromMasId, int toMasId);

} // namespace kesti
