/*
 * Construction and destruction do nothing here: no hook, no thread state.
 */
#include "platform/system_dialog.h"

namespace brenvik::platform {

CentredSystemDialog::CentredSystemDialog() = default;
CentredSystemDialog::~CentredSystemDialog() = default;

}  // namespace brenvik::platform
