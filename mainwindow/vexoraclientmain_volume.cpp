// The volume of the sound sent to the receiver and its popup.
#include "mainwindow/vexoraclientmain.h"

void VexoraClientMain::initVolumeControl() {}

void VexoraClientMain::hideVoiceWidget() {}
