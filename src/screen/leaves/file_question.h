#pragma once
#include <initializer_list>
#include <string>

// A question about a file, drawn inside an open modal popup: the message, a detail line (the file's name, the
// characters that cannot be saved), and one button per answer. Enter takes `enterAnswer`, Escape `escapeAnswer`
// (-1: no key answers); Ctrl+C copies the message and its detail, as a desktop's message boxes do. Returns the
// index of the answer on the frame it is given, else -1. The caller closes the popup.
int DrawFileQuestion(const std::string& message, const std::string& detail, std::initializer_list<const char*> answers,
                     int enterAnswer, int escapeAnswer);
