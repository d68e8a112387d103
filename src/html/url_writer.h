#pragma once

#include <ostream>
#include <string>

namespace fw {

// A scheme, then "://" (http://host/..., file:///...).
bool IsWebAddress(const std::string& text);

// Writes a path into an HREF, SRC or BACKGROUND attribute or a script string: "\\" becomes "/", and
// the bytes that would break the attribute, the link, the markup or a UTF-8 name in a browser ("\"",
// "#", "%", "&", "'", "<", ">", "?", every byte of 0x80 and above, and control bytes, which a browser
// drops) are percent-encoded, whatever the path looks like, and so is a space at either end, which a
// browser trims; one whose first piece holds a ":" (not a drive) gets "./" in front, so that no
// browser takes it for a web address.
void WriteUrl(std::ostream& out, const std::string& text);

// As WriteUrl for a candidate of a srcset attribute, where a space ends the URL and a comma at its
// end ends the candidate: both are percent-encoded too.
void WriteSrcsetUrl(std::ostream& out, const std::string& text);

// As WriteUrl for a link from a page in the folder to a picture file, where a "\\" that is part of a
// file's name on this platform (see SlashedPath) is percent-encoded rather than taken for a separator.
void WritePictureUrl(std::ostream& out, const std::string& picture, const std::string& folder);

// As WriteUrl for a reference a person typed (the Back link, a background): one that is already a web
// address is kept as typed, and spaces at its ends are left for the browser to trim.
void WriteTypedUrl(std::ostream& out, const std::string& text);

// A file name as text outside an attribute (a comment, a TITLE): "<", ">" and "&" become entities.
std::string NameAsText(const std::string& name);

// Writes a path into the OpenWindow argument of a "Javascript:" link. A browser percent-decodes such a
// link once before it runs the script, so the encoding of WriteUrl is encoded once more ("%" as
// "%25"); the script then hands window.open the same URL that WriteUrl gives an HREF.
void WriteScriptUrl(std::ostream& out, const std::string& text);

// Writes a file name into an ALT attribute: a "\"" would end the attribute, so it becomes "&quot;",
// and "&" becomes "&amp;" so that the name shows as it is.
void WriteAltText(std::ostream& out, const std::string& text);

}  // namespace fw
