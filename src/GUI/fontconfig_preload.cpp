/*
 * When built with fontconfig, starts fontconfig's set-up on a thread of its own and joins that
 * thread in wait() or the destructor.
 */
#include "GUI/fontconfig_preload.h"

#ifdef ORBHAVEN_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

FontconfigPreload::FontconfigPreload()
{
#ifdef ORBHAVEN_FONTCONFIG
    _thread = std::thread([] { FcInit(); });
#endif
}

FontconfigPreload::~FontconfigPreload()
{
    wait();
}

void FontconfigPreload::wait()
{
    if (_thread.joinable())
        _thread.join();
}
