/*
 * Deletes the whole object through the virtual destructor, which lowers the active-object count.
 */
#include "platform/aax/CACFUnknown.h"

void CACFUnknown::DeleteSelf() { delete this; }
