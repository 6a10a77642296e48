#pragma once

#include <QString>

// Applies the style sheet ":/res/<name>.css" to the whole application and
// sets the palette generated from the single colour "#F0F0F0". A missing or
// unreadable sheet gives an empty style sheet; the palette is set all the same.
void loadStyleSheet(const QString &name);
