// Compiled into every program of this project (the program, its tools and test programs) through
// the core library's interface sources, so that it runs before main() in each of them.
//
// Qt compiles each regular expression to machine code (PCRE2's JIT) unless QT_ENABLE_REGEXP_JIT is
// "0"; it reads the variable once, when the first expression of the process is compiled. Under
// Wine 8 with a German locale the program crashed at its start in such compiled code, in a worker
// thread (a read of address -1); at that moment the thread that reads the exam list ahead compiles
// and matches an expression while the main thread compiles others. The program's expressions are
// small, and matched interpreted they cost nothing measurable. So every program of this project
// matches them interpreted, on every system and whatever the environment says.

#include <QByteArray>
#include <QtGlobal>

namespace {

void matchRegularExpressionsInterpreted()
{
    qputenv("QT_ENABLE_REGEXP_JIT", QByteArrayLiteral("0"));
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(matchRegularExpressionsInterpreted)
