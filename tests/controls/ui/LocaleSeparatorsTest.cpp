#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

#include "controls/ui/MyOXMaskedEdit.h"

namespace kestrel {
namespace {

// The system locale is read once per process from the environment, so each locale is tried in a
// child: this program again, running only the reporting test below with LANG set.
constexpr const char* kChildFlag = "KESTREL_LOCALE_SEPARATORS_CHILD";

TEST(LocaleSeparatorsChild, Report) {
    if (std::getenv(kChildFlag) == nullptr) {
        GTEST_SKIP() << "runs only as the child of LocaleSeparators.FollowTheUsersLocale";
    }
    const CMaskSeparators separators = CMyOXMaskedEdit::LocaleSeparators();
    std::printf("separators %04x %04x %04x %04x\n", static_cast<unsigned>(separators.decimal),
                static_cast<unsigned>(separators.thousands), static_cast<unsigned>(separators.time),
                static_cast<unsigned>(separators.date));
}

QString SeparatorsUnder(const QString& lang) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LC_ALL"));
    environment.remove(QStringLiteral("LC_NUMERIC"));
    environment.remove(QStringLiteral("LC_TIME"));
    environment.insert(QStringLiteral("LANG"), lang);
    environment.insert(QString::fromLatin1(kChildFlag), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=LocaleSeparatorsChild.Report")});
    if (!child.waitForFinished(60000)) {
        return QStringLiteral("child did not finish");
    }
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    const qsizetype at = output.indexOf(QStringLiteral("separators "));
    return at < 0 ? output : output.mid(at + 11, 19);
}

TEST(LocaleSeparators, FollowTheUsersLocale) {
    struct Case {
        const char* lang;
        const char* separators;  // decimal, thousands, time, date as UTF-16 units
    };
    // Qt's own locale data serves these whatever the system has installed. The Russian
    // thousands separator is a no-break space, two bytes in UTF-8 and one UTF-16 unit.
    const Case cases[] = {
        {"C", "002e 002c 003a 002f"},
        {"de_DE.UTF-8", "002c 002e 003a 002e"},
        {"ru_RU.UTF-8", "002c 00a0 003a 002e"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SeparatorsUnder(QString::fromLatin1(c.lang)).toStdString(), c.separators)
            << c.lang;
    }
}

}  // namespace
}  // namespace kestrel
