#include "OdbcConnectionString.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct MaskCase {
    const char* name;
    QString given;
    QString shown;
};

TEST(OdbcConnectionString, PasswordsAreMaskedAndTheRestKeptAsWritten)
{
    const MaskCase cases[] = {
        {"no password", "DSN=plant;UID=reader", "DSN=plant;UID=reader"},
        {"PWD", "DSN=plant;UID=reader;PWD=s3cret", "DSN=plant;UID=reader;PWD=****"},
        {"any letter case", "dsn=plant;pwd=s3cret;Uid=r", "dsn=plant;pwd=****;Uid=r"},
        {"Password", "Driver={PostgreSQL};PASSWORD=s3cret;", "Driver={PostgreSQL};PASSWORD=****;"},
        {"spaces around the key", "DSN=a; Pwd =s3cret ;X=1", "DSN=a; Pwd =****;X=1"},
        {"braces with a separator inside", "PWD={a;b=c};DSN=plant", "PWD=****;DSN=plant"},
        {"escaped closing braces", "PWD={a}};b};UID=u", "PWD=****;UID=u"},
        {"unclosed brace hides the rest", "UID=u;PWD={a;DSN=b", "UID=u;PWD=****"},
        {"every password", "PWD=a;Password=b;pwd=c", "PWD=****;Password=****;pwd=****"},
        {"only whole keys", "OLDPWD=a;PWD2=b;XPassword=c", "OLDPWD=a;PWD2=b;XPassword=c"},
        {"a password key in a value", "DSN=PWD=x;UID=u", "DSN=PWD=x;UID=u"},
        {"a braced value of another key", "Driver={x;PWD=y};UID=u", "Driver={x;PWD=y};UID=u"},
        {"attributes without a value", "plant;;PWD=z", "plant;;PWD=****"},
        {"empty password", "PWD=;UID=u", "PWD=****;UID=u"},
        {"empty", "", ""},
    };
    for (const MaskCase& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(MaskOdbcPasswords(test.given), test.shown);
    }
}

} // namespace
