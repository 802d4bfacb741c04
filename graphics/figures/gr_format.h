// Number texts of the figures from resource formats such as "S%d": the
// first "%d" takes the number, other characters stand as they are, so a
// text from the resources can never read arguments that are not there.
#pragma once

#include <string>

std::string GrFormatNumber(const std::string& format, int number);
// "%s / %s"-style joining without a format string.
std::string GrJoin(const std::string& a, const std::string& b);
