/*
 * Lets queued connections find the picker's argument types, aliases included, by name.
 */
#include "dialogs/windowinfo.h"

void registerPickerMetaTypes()
{
    qRegisterMetaType<HWND>("HWND");
    qRegisterMetaType<WindowInfo>("WindowInfo");
    qRegisterMetaType<MirrorTool>("MirrorTool");
}
