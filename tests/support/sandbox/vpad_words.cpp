/*
 * Splits script lines into words and checks numbers and escapes for the parsers, with no state
 * between calls. Failure is a false return, or an empty string from VpadRest, and the caller
 * supplies the message.
 */
#include "vpad_words.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>

std::vector<std::string> VpadWords(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

std::string VpadRest(const std::string& line, int skip)
{
    // After each turn `at` stands on the blank behind a skipped word. Skipping 3 words of "at 30
    // sync Left  arrow" gives "Left  arrow", inner blanks kept.
    std::size_t at = 0;
    for (int i = 0; i < skip; ++i) {
        at = line.find_first_not_of(" \t", at);
        at = line.find_first_of(" \t", at);
        if (at == std::string::npos)
            return "";
    }
    const std::size_t begin = line.find_first_not_of(" \t", at);
    if (begin == std::string::npos)
        return "";
    const std::size_t end = line.find_last_not_of(" \t\r");
    return line.substr(begin, end - begin + 1);
}

bool VpadNumber(const std::string& word, long low, long high, long& out, int base)
{
    if (word.empty())
        return false;
    // strtol sets errno on overflow but never clears it, so an old value would look like a
    // failure.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(word.c_str(), &end, base);
    // The whole word must be used up, so "12x" is refused. `out` keeps its old value on failure.
    if (errno != 0 || *end != '\0' || value < low || value > high)
        return false;
    out = value;
    return true;
}

bool VpadUnescape(const std::string& text, std::string& out)
{
    // `text` and `out` must be different strings, since this would empty the input too. After a
    // failure `out` holds the part decoded so far.
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else if (i + 3 < text.size() && text[i + 1] == 'x' &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            const char byte = static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            if (byte == '\0')
                return false;
            out += byte;
            // Together with the loop's own step this passes the four characters of an escape such
            // as \x41.
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}
