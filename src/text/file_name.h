#pragma once
#include <string>

// The name 「保存」 proposes for a manuscript that has none: its first heading (else the start of its first
// paragraph, up to the end of the sentence), made safe as a file name on Windows and Linux, with ".md" when the
// text reads as Markdown (a heading, a list, fenced code or a code span) and ".txt" otherwise. "無題" when the
// text gives nothing to go by.
std::string ProposedFileName(const std::string& manuscript);
