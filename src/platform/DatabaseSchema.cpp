#include "platform/Database.h"

namespace platform {

QString Database::createSchema()
{
    return {};
}

}
