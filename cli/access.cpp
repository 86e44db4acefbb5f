// kesti-cli grant and revoke: the owner gives a server's user a part in a
// database, or takes it away.
#include "cli/commands.h"
#include "cli/open.h"
#include "data/access.h"

#include <QString>

namespace kesti::cli {

int grantPart(const Args &args)
{
    if (args.size() != 3)
        return usage(command("grant"));
    access::Part part;
    if (args[2] == "analyst")
        part = access::Part::Analyst;
    else if (args[2] == "reader")
        part = access::Part::Reader;
    else
        return usage(command("grant"));
    OpenPeriod db(args[0], OpenPeriod::NoTables);
    access::grant(db.attachment(), db.tdb().session(), QString::fromLocal8Bit(args[1].c_str()), part);
    db.close();
    return 0;
}

int revokePart(const Args &args)
{
    if (args.size() != 2)
        return usage(command("revoke"));
    OpenPeriod db(args[0], OpenPeriod::NoTables);
    access::revoke(db.attachment(), db.tdb().session(), QString::fromLocal8Bit(args[1].c_str()));
    db.close();
    return 0;
}

} // namespace kesti::cli
