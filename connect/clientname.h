#pragma once

#include <QString>

// The client's name as the user set it: "client_name" of
// "<data folder>/Vexora.ini", empty when it is missing. Read afresh each call.
QString readVexoraClientName();
