// The report's English texts and the lookup that falls back on them.
#include "print/report_texts.h"

namespace vq {

namespace {

// Supplies the report's headings, labels and messages, choosing between the loaded language and
// the English texts held here. ReportCaption asks the caption table first and walks this array
// only when that yields nothing, while ReportTexts hands out the same array whole, so both work
// from one list. The entries are views of string literals fixed at compile time, so there is
// nothing to set up before the first call. Marks such as "%1" and "&" are part of the texts and
// come back unfilled: putting values in their place is left to the caller.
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
    {"Report_Number", u"Report No.:"},
    {"Report_Method", u"Test Method:"},
    {"Report_Conditions", u"Test Conditions:"},
    {"Report_Calibrated", u"calibrated"},
    {"Report_Rules_Applied", u"Rules Applied:"},
    {"Report_Rules_Text", u"A result is good when it meets the working values above; as ISO 5707 asks, the d-phase must be at least 15 % and at least 150 ms, the b-phase at least 30 %. The results table of the program rates D in % only."},
    {"Report_Decimal_Separator", u"."},
    {"Report_Impossible_Date", u"impossible date stored"},
    {"Report_Faults", u"Faults by Rule:"},
    {"Report_Recommendations", u"Recommendations"},
    {"Report_Next_Test", u"Next Test:"},
    {"Report_Chart_Scales", u"Vacuum in kPa (channel 1 left, channel 2 right), time in ms, one sample each 10 ms; a, b, c, d: the phases of channel 1 by the result's rate."},
    {"Report_No_Results_Refused", u"The set holds no results to report."},
    {"Report_Info_Other_Set_Caption", u"The report details file was written for another set; its fields are not used:"},
    {"Report_Info_Set_Aside_Caption", u"The report details of another set were set aside; the old file is kept as:"},
    {"Report_Info_Not_Replaced_Caption", u"The report details file could not be read, so it is not replaced; save the details under a new name:"},
    {"Report_Info_Read_Only_Caption", u"The report details file is read-only and is not replaced:"},
    {"Report_Recommendations_Label", u"Recommendations:"},
    {"Report_Units_Label", u"Units:"},
    {"Report_Unit_Column", u"Unit Label"},
    {"Report_Newer_Results", u"Newer results have arrived; this report holds the results shown when the window was opened."},
    {"Report_Info_Filter", u"Report Details (*.report)"},
    {"Report_Target_No_Folder", u"The folder %1 does not exist."},
    {"Report_Target_Not_A_Folder", u"%1 is not a folder."},
    {"Report_Target_Folder_Read_Only", u"The folder %1 is read-only."},
    {"Report_Target_Read_Only", u"The file %1 is read-only and is not replaced."},
    {"Report_Target_Not_A_File", u"%1 is not a regular file (a folder, FIFO or device)."},
    {"Report_Target_Broken_Link", u"%1 is a symbolic link to nothing; it is not followed."},
    {"Report_Target_Foreign_Link", u"%1 is a symbolic link to a file of another owner; it is not followed."},
    {"Report_Target_Choose_Other", u"Choose another file."},
    {"Report_Target_Through_Link", u"%1 is a symbolic link: the report was written to the file it points to, %2."},
    {"Report_Write_Disk_Full", u"The disk is full (folder %1)."},
    {"Report_Write_Failed_In", u"It cannot be written in the folder %1 (%2)."},
};

}  // namespace

// The span points straight at the constant array, so nothing is copied, and both the span and the
// views in its entries stay valid as long as the program runs. Entries come in the order of the
// table.
std::span<const ReportTextEntry> ReportTexts() { return kTexts; }

// Looks in two places, the language first, and returns a copy of its own that the caller may
// change. With a language that lacks "Report_Mean" the result is "Mean"; with one that has it, the
// language's word wins. A key found in neither place gives an empty string rather than an error,
// so a misspelt key shows up only as a blank text.
std::u16string ReportCaption(const CaptionTable& captions, std::string_view key) {
    std::u16string text = LookupCaption(captions, key);
    // An empty text counts as missing. A language therefore cannot blank out a report text by
    // leaving its entry empty: the English one is shown instead.
    if (!text.empty()) return text;
    // Keys are compared whole and with their case, and the first match ends the search, so a
    // second entry with the same key would never be reached from here.
    for (const ReportTextEntry& entry : kTexts)
        if (entry.key == key) return std::u16string(entry.english);
    // `text` is empty here, as a filled one was returned above.
    return text;
}

}  // namespace vq
