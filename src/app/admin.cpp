// talvinorex-admin: sets up the workstation's database and the users of its sign-in dialog, on the same
// connection settings as the workstation.

#include "app/SampleData.h"
#include "core/ops/DatabaseSettings.h"
#include "platform/Database.h"
#include "platform/SettingsStore.h"
#include "platform/UserAccounts.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QStringDecoder>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <sodium.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// The process exit status: 1 when the work fails, 2 when the command line is wrong.
enum Exit { Success = 0, Failure = 1, Usage = 2 };

// Printed on standard error after a usage problem, and on standard output when help is asked for.
const char* const kUsage =
    "Usage: talvinorex-admin <command>\n"
    "\n"
    "Commands:\n"
    "  create-db      Create the database and every missing table and index.\n"
    "  add-user <code> <last> <first> [<middle>] [--dept <department>]\n"
    "                 Add a user of the sign-in dialog; the department is IMG unless given.\n"
    "                 The password is asked twice on the terminal, or read as one line from\n"
    "                 standard input when that is not a terminal. It is never a command-line argument.\n"
    "  load-sample    Add sample exams (modality US), doctors, radiologists, technologists and\n"
    "                 patients; rows that exist are kept.\n"
    "\n"
    "The database is the workstation's: settings application \"Talvinorex\", section \"Database\"\n"
    "(SQLite files in the user's data folder unless Driver is postgresql).\n"
    "Exit status: 0 done, 1 failed, 2 wrong usage.\n";

// Prints the problem, when there is one, ahead of the full usage text and returns Usage, so a
// caller can simply return usage(...).
int usage(const QString& problem = {})
{
    if (!problem.isEmpty())
        std::cerr << "talvinorex-admin: " << problem.toStdString() << "\n\n";
    std::cerr << kUsage;
    return Usage;
}

int fail(const QString& why)
{
    std::cerr << "talvinorex-admin: " << why.toStdString() << '\n';
    return Failure;
}

// Used in messages; for PostgreSQL it gives the database name, host and port, for example
// "PostgreSQL database x on host:5432".
QString describe(const platform::DbConfig& c)
{
    if (c.kind == platform::DbConfig::Kind::Postgres)
        return QStringLiteral("PostgreSQL database %1 on %2:%3").arg(c.database, c.host).arg(c.port);
    return QStringLiteral("SQLite database in %1").arg(c.folder);
}

// For PostgreSQL the schema is created as soon as the database opens; when that fails, the opened
// database is dropped and null comes back with the schema's error. SQLite is returned just as it
// was opened.
std::unique_ptr<platform::Database> openDatabase(const platform::DbConfig& config, QString* error)
{
    auto db = platform::Database::open(config, error);
    if (db && config.kind == platform::DbConfig::Kind::Postgres) {
        *error = db->createSchema();
        if (!error->isEmpty())
            return nullptr;
    }
    return db;
}

// The terminal's settings while a password is typed without echo.
termios g_echoingTerminal {};
// These signals get the restoring handler only while echo is off; echoOn() puts back their default
// action.
const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Ctrl-C at a password prompt must not leave the shell's terminal without echo.
void restoreEchoAndEnd(int signalNumber)
{
    // After the terminal is restored, the default action is reinstated and the signal raised
    // again, so the process still ends the way that signal ends it.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_echoingTerminal);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

void echoOff()
{
    // The settings are saved before anything changes; echoOn() and the signal handler both restore
    // from this copy.
    tcgetattr(STDIN_FILENO, &g_echoingTerminal);
    for (const int s : kEndingSignals)
        std::signal(s, restoreEchoAndEnd);
    termios quiet = g_echoingTerminal;
    // Only ECHO is cleared; every other terminal flag stays as it was.
    quiet.c_lflag &= ~tcflag_t(ECHO);
    // TCSAFLUSH also discards input that was typed but not yet read, so nothing typed before the
    // prompt can end up in the password.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
}

void echoOn()
{
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_echoingTerminal);
    for (const int s : kEndingSignals)
        std::signal(s, SIG_DFL);
}

// One line from standard input; on a terminal without echo. False at end of input.
bool readLine(const char* prompt, std::string* line)
{
    // Only a terminal gets a prompt and echo changes; input from a pipe or file is read as it
    // comes.
    const bool terminal = isatty(STDIN_FILENO);
    if (terminal) {
        echoOff();
        // The prompt goes to standard error, which keeps standard output for the result line.
        std::cerr << prompt << std::flush;
    }
    const bool got = bool(std::getline(std::cin, *line));
    if (terminal) {
        echoOn();
        // The Enter that ended the line was not echoed, so the newline is written here.
        std::cerr << '\n';
    }
    // A trailing carriage return from CRLF input is dropped, so "secret\r" is read as "secret".
    if (!line->empty() && line->back() == '\r')
        line->pop_back();
    return got;
}

void wipe(std::string* s)
{
    // sodium_memzero overwrites the bytes in a way the compiler may not optimise away, before the
    // string is emptied.
    sodium_memzero(s->data(), s->size());
    s->clear();
}

// The new user's password; false with the reason in *error.
bool readPassword(QString* password, QString* error)
{
    std::string first;
    // Only end of input fails here; an empty line counts as a password that was given.
    if (!readLine("Password: ", &first)) {
        *error = QStringLiteral("No password was given.");
        return false;
    }
    // The second prompt is given only on a terminal; piped input supplies one line. If the second
    // read meets end of input, it stays empty and differs from any non-empty first entry.
    if (isatty(STDIN_FILENO)) {
        std::string again;
        readLine("Password again: ", &again);
        const bool same = first == again;
        wipe(&again);
        if (!same) {
            wipe(&first);
            *error = QStringLiteral("The two passwords differ; nothing was added.");
            return false;
        }
    }
    // Bytes that are not UTF-8 would all turn into the same replacement character, and a NUL cannot be typed
    // at the sign-in dialog: either would give an account nobody can sign in to, or one too easy to guess.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    *password = utf8(QByteArrayView(first.data(), qsizetype(first.size())));
    // The raw bytes are wiped once they are decoded, whether or not decoding succeeded.
    wipe(&first);
    if (utf8.hasError() || password->contains(QChar(0))) {
        // The characters are overwritten before the string is emptied.
        password->fill(QChar(0));
        password->clear();
        *error = QStringLiteral("The password must be UTF-8 text without NUL characters; nothing was added.");
        return false;
    }
    return true;
}

int addUser(platform::Database& db, QStringList args)
{
    QString dept = QStringLiteral("IMG");
    // Example: add-user A --dept RAD B C takes RAD as the department and leaves A B C. The value
    // is taken before the option is removed, so its index is still right.
    const int deptAt = args.indexOf(QStringLiteral("--dept"));
    if (deptAt >= 0) {
        if (deptAt + 1 >= args.size())
            return usage(QStringLiteral("--dept needs a department code."));
        dept = args.takeAt(deptAt + 1);
        args.removeAt(deptAt);
    }
    // A second --dept is still in the list after the first was removed.
    if (args.contains(QStringLiteral("--dept")))
        return usage(QStringLiteral("--dept is given twice."));
    for (const QString& a : args)
        if (a.startsWith(QStringLiteral("--")))
            return usage(QStringLiteral("Unknown option %1.").arg(a));
    if (args.size() < 3)
        return usage(QStringLiteral("add-user needs a code, a last name and a first name."));
    // A fifth word is most likely a password typed where it does not belong.
    if (args.size() > 4)
        return usage(QStringLiteral("add-user takes at most a code, a last, a first and a middle name; the password "
                                    "is never an argument."));

    QString password;
    QString error;
    // The password is asked for only after the arguments are accepted, so a wrong command line
    // never prompts.
    if (!readPassword(&password, &error))
        return fail(error);
    // value(3) is an empty string when no middle name was given.
    error = platform::UserAccounts::addUser(db, args[0], args[1], args[2], args.value(3), dept, password);
    // The password's characters are overwritten whether the add succeeded or not.
    password.fill(QChar(0));
    if (!error.isEmpty())
        return fail(error);
    std::cout << "User " << args[0].trimmed().toStdString() << " added to department " << dept.toStdString() << ".\n";
    return Success;
}

}

int main(int argc, char** argv)
{
    // The organisation and application names choose which settings are read, so they must be set
    // before SettingsStore is built.
    QCoreApplication qapp(argc, argv);
    QCoreApplication::setOrganizationName("Talvinorex");
    QCoreApplication::setApplicationName("Talvinorex");

    // The program's own name is dropped; the first remaining word is the command.
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    if (command == "help" || command == "--help" || command == "-h") {
        std::cout << kUsage;
        return Success;
    }
    if (command != "create-db" && command != "add-user" && command != "load-sample")
        return usage(QStringLiteral("Unknown command %1.").arg(command));
    // Only add-user takes more words; the other commands refuse any.
    if (command != "add-user" && !args.isEmpty())
        return usage(QStringLiteral("%1 takes no arguments.").arg(command));

    const platform::SettingsStore settings;
    // The user's writable data folder is passed to databaseConfig, which fails with a message
    // instead of returning a configuration.
    const DatabaseChoice choice =
        databaseConfig(settings, QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    if (!choice.error.isEmpty())
        return fail(choice.error);
    const platform::DbConfig& config = choice.config;
    QString error;
    // Every command needs the database open. For create-db all the work is this open, plus the
    // schema for PostgreSQL; after it, only a report is left.
    const auto db = openDatabase(config, &error);
    if (!db)
        return fail(QStringLiteral("Cannot open the %1: %2").arg(describe(config), error));

    if (command == "add-user")
        return addUser(*db, args);
    if (command == "load-sample") {
        const SampleDataResult r = loadSampleData(*db);
        // r.added counts only rows that were new; rows that already exist are kept and not
        // counted.
        if (!r.ok())
            return fail(QStringLiteral("Sample data not loaded: %1").arg(r.error));
        std::cout << "Sample data loaded: " << r.added << " rows added.\n";
        return Success;
    }
    std::cout << describe(config).toStdString() << " is ready.\n";
    return Success;
}
