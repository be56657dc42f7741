#include "core/modMain.h"

#include "core/AppContext.h"

namespace modMain {

bool Main(AppContext& app)
{
    (void)app;
    return false;
}

}
