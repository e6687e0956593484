#include "admin/ui/comm_error_report.h"

#include "admin/download.h"

namespace vq {

void ReportCommError(const AdminContext& context, const char* operation, const char* codeText, int code) {
    context.link.log("!ERROR! | %s: %s (communication error %d)\n", operation, codeText, code);
    context.prompts.show(CommErrorText(context.captions, code), LookupCaption(context.captions, "Form1_Attention_Caption"),
                         MessageIcon::Error);
}

}  // namespace vq
