// The one report of a failed exchange sequence in an administration window: a line in the link
// log that names the operation and the code, and the communication-error box.
#pragma once

#include "admin/ui/admin_context.h"
#include "base/result_code.h"

namespace vq {

void ReportCommError(const AdminContext& context, const char* operation, const char* codeText, int code);

template <typename Code>
void ReportCommError(const AdminContext& context, const char* operation, const char* codeText, Code code) {
    ReportCommError(context, operation, codeText, CodeNumber(code));
}

}  // namespace vq
