// Test programs do not lie in the program folder: the network module comes from the build's one.
#include "net/fetcher.h"

#include <QtGlobal>

namespace {

void useTheBuildsModule()
{
    qenta::net::setModuleFolder(QStringLiteral(QENTA_NETWORK_MODULE_DIR));
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(useTheBuildsModule)
