// The report's English texts and the lookup that falls back on them.
#include "print/report_texts.h"

namespace vq {

namespace {

constexpr ReportTextEntry kTexts[] = {
    {"Report_Title", u"Pulsation Test Report"},
    {"Report_Page_Of", u"Page %1 of %2"},
    {"Report_Customer", u"Customer / Farm:"},
    {"Report_Address", u"Address:"},
    {"Report_Installation", u"Installation:"},
    {"Report_Technician", u"Technician:"},
    {"Report_Company", u"Company:"},
    {"Report_Place", u"Place:"},
    {"Report_Test_Date", u"Date of the Test:"},
    {"Report_Report_Date", u"Date of the Report:"},
    {"Report_Instrument", u"Instrument:"},
    {"Report_Set_File", u"Set File:"},
    {"Report_Working_Values", u"Working Values:"},
    {"Report_Head_Number", u"No."},
    {"Report_Head_Time", u"Date, Time"},
    {"Report_Head_Channel", u"Ch"},
    {"Report_Head_Verdict", u"Rating"},
    {"Report_Good", u"Good"},
    {"Report_Wrong", u"Wrong"},
    {"Report_Outside", u"outside"},
    {"Report_No_Results", u"No results."},
    {"Report_Summary", u"Summary"},
    {"Report_Tested", u"Results Tested: %1, Good: %2, Wrong: %3"},
    {"Report_Wrong_Numbers", u"Wrong (No.):"},
    {"Report_Mean", u"Mean"},
    {"Report_Minimum", u"Minimum"},
    {"Report_Maximum", u"Maximum"},
    {"Report_All_Within", u"All pulsators within the working values."},
    {"Report_One_Outside", u"1 pulsator outside the working values."},
    {"Report_N_Outside", u"%1 pulsators outside the working values."},
    {"Report_Remarks", u"Remarks"},
    {"Report_Remarks_Label", u"Remarks:"},
    {"Report_Place_Date", u"Place and Date:"},
    {"Report_Signature_Technician", u"Technician's Signature"},
    {"Report_Signature_Customer", u"Customer's Signature"},
    {"Report_Charts", u"&Charts"},
    {"Report_Channel_1", u"Channel 1"},
    {"Report_Channel_2", u"Channel 2"},
    {"Report_Firmware", u"firmware"},
    {"Report_Button", u"&Test Report..."},
    {"Report_Dialog_Caption", u"Test Report"},
    {"Report_Pdf", u"P&DF..."},
    {"Report_Previous_Page", u"P&revious Page"},
    {"Report_Next_Page", u"Ne&xt Page"},
    {"Report_Pdf_Written", u"Report written:"},
    {"Report_Pdf_Not_Written", u"The report could not be written:"},
    {"Report_Info_Not_Saved", u"The report details could not be saved:"},
    {"Report_Info_Too_Large_Caption", u"The report details file is too large; its fields are left blank:"},
    {"Report_Info_Not_Text_Caption", u"The report details file is not UTF-8 text; its fields are left blank:"},
    {"Report_Info_Unreadable_Caption", u"The report details file cannot be read; its fields are left blank:"},
};

}  // namespace

std::span<const ReportTextEntry> ReportTexts() { return kTexts; }

std::u16string ReportCaption(const CaptionTable& captions, std::string_view key) {
    std::u16string text = LookupCaption(captions, key);
    if (!text.empty()) return text;
    for (const ReportTextEntry& entry : kTexts)
        if (entry.key == key) return std::u16string(entry.english);
    return text;
}

}  // namespace vq
