#pragma once
// The program's windows. Everything here uses wxWidgets; the logic behind the windows lives in the core library.
