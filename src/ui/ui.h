#pragma once
// The program's windows. Everything here uses wxWidgets; the logic behind the windows lives in the core
// library.

#include "ui/controls.h"
#include "ui/error_window.h"
#include "ui/icon.h"
#include "ui/language_window.h"
#include "ui/wx_dialogs.h"
