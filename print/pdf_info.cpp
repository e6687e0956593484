// The XMP packet and the appended Info dictionary of a PDF.
#include "print/pdf_info.h"

#include <cstdio>
#include <regex>

#include "lang/caption_table.h"

namespace vq {

namespace {

// Turns one PdfDocumentInfo into two texts: the XMP packet, and the bytes that add an Info
// dictionary to a finished PDF. PdfXmpMetadata passes its strings through Xml, and PdfInfoUpdate
// passes its own through PdfText. The two copies agree only when both calls get the same info,
// date included. PdfInfoUpdate needs just the end of the file and its length; AppendPdfInfo
// applies it to a PDF held whole in memory.
std::string Xml(std::u16string_view text) {
    std::string out;
    for (char c : ToUtf8(text)) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

// 2026-12-21T06:51:00Z
std::string XmpDate(const std::string& d) {
    // A date of any other length leaves CreateDate and ModifyDate empty in the packet.
    if (d.size() != 14) return {};
    return d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2) + "T" + d.substr(8, 2) + ":" + d.substr(10, 2) +
           ":" + d.substr(12, 2) + "Z";
}

// A PDF text string: UTF-16 big-endian with its byte order mark, written in hexadecimal.
std::string PdfText(std::u16string_view text) {
    std::string out = "<FEFF";
    char digits[8];
    for (char16_t c : text) {
        // A char16_t needs at most four hex digits, so the buffer suffices. A character beyond
        // U+FFFF arrives as two surrogates and is written as two groups, as UTF-16 wants. "A"
        // gives <FEFF0041>; in hexadecimal, parentheses and backslashes need no escaping.
        std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(c));
        out += digits;
    }
    return out + ">";
}

}  // namespace

std::string PdfXmpMetadata(const PdfDocumentInfo& info) {
    const std::string date = XmpDate(info.date);
    std::string x = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                    "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n";
    x += "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + Xml(info.title) + "</rdf:li></rdf:Alt></dc:title>\n";
    if (!info.author.empty()) x += "   <dc:creator><rdf:Seq><rdf:li>" + Xml(info.author) + "</rdf:li></rdf:Seq></dc:creator>\n";
    if (!info.subject.empty())
        x += "   <dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" + Xml(info.subject) +
             "</rdf:li></rdf:Alt></dc:description>\n";
    x += "  </rdf:Description>\n"
         "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:CreatorTool=\"" +
         Xml(info.creator) + "\" xmp:CreateDate=\"" + date + "\" xmp:ModifyDate=\"" + date + "\"/>\n" +
         "  <rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" pdf:Producer=\"" +
         Xml(info.producer) + "\"/>\n" +
         "  <rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" pdfaid:part=\"1\" "
         "pdfaid:conformance=\"B\"/>\n"
         " </rdf:RDF>\n"
         "</x:xmpmeta>\n"
         "<?xpacket end=\"w\"?>";
    return x;
}

std::string PdfInfoUpdate(std::string_view end, std::size_t pdfSize, const PdfDocumentInfo& info) {
    // Searched from the back: every incremental update adds a trailer, and the last one is in
    // force.
    const std::size_t trailerAt = end.rfind("trailer");
    const std::size_t startAt = end.rfind("startxref");
    if (trailerAt == std::string::npos || startAt == std::string::npos || startAt < trailerAt || end.size() > pdfSize)
        return {};
    // Named strings, because the smatch objects keep iterators into them: trailer and tail must
    // live until root, id and previous have been used below.
    const std::string trailer(end.substr(trailerAt, startAt - trailerAt));
    std::smatch size, root, id, previous;
    const std::string tail(end.substr(startAt));
    if (!std::regex_search(trailer, size, std::regex(R"(/Size\s+(\d+))")) ||
        !std::regex_search(trailer, root, std::regex(R"(/Root\s+(\d+\s+\d+\s+R))")) ||
        !std::regex_search(tail, previous, std::regex(R"(startxref\s+(\d+))")))
        return {};
    // An ID is optional. When present it is copied as it stands, since the new trailer takes the
    // place of the old one.
    const bool hasId = std::regex_search(trailer, id, std::regex(R"(/ID\s*\[[^\]]*\])"));
    // Size is one more than the highest object number, so it is the first free number: with /Size
    // 42 the dictionary becomes object 42 and the new trailer says 43.
    const long object = std::stol(size[1].str());

    std::string update;
    if (end.empty() || end.back() != '\n') update += "\n";
    // Offsets count from the start of the file, hence pdfSize and not end.size(). The newline that
    // may have been added counts too: 1000 bytes without a final newline put the object at 1001.
    const std::size_t objectAt = pdfSize + update.size();
    const std::string date = "(D:" + info.date + "Z)";
    update += std::to_string(object) + " 0 obj\n<<\n/Title " + PdfText(info.title) + "\n";
    // Same test as in the XMP packet, so an empty author is missing from both copies.
    if (!info.author.empty()) update += "/Author " + PdfText(info.author) + "\n";
    if (!info.subject.empty()) update += "/Subject " + PdfText(info.subject) + "\n";
    update += "/Creator " + PdfText(info.creator) + "\n/Producer " + PdfText(info.producer) + "\n/CreationDate " +
              date + "\n/ModDate " + date + "\n>>\nendobj\n";
    const std::size_t xrefAt = pdfSize + update.size();
    char entry[32];
    // A cross-reference entry must be exactly 20 bytes, which is why a space stands before the
    // newline. Offset 1001 gives "0000001001 00000 n ".
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", objectAt);
    update += "xref\n" + std::to_string(object) + " 1\n" + entry;
    // Prev leads to the former cross-reference section, through which readers still find all the
    // older objects.
    update += "trailer\n<<\n/Size " + std::to_string(object + 1) + "\n/Root " + root[1].str() + "\n/Info " +
              std::to_string(object) + " 0 R\n" + (hasId ? id[0].str() + "\n" : "") + "/Prev " + previous[1].str() +
              "\n>>\nstartxref\n" + std::to_string(xrefAt) + "\n%%EOF\n";
    return update;
}

bool AppendPdfInfo(std::string& pdf, const PdfDocumentInfo& info) {
    const std::string update = PdfInfoUpdate(pdf, pdf.size(), info);
    if (update.empty()) return false;
    pdf += update;
    return true;
}

}  // namespace vq
