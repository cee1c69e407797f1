#include "scores/scoreText.h"

#include <limits>

// The whitespace of formatted extraction in the "C" locale.
bool isScoreSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

class Reader {
public:
    explicit Reader(const std::string& text) : text(text) {}

    void skipSeparators() {
        while (at < text.size() && isScoreSeparator(text[at])) {
            ++at;
        }
    }

    bool atEnd() const { return at == text.size(); }

    // One whitespace-delimited word. The table keeps a name as a C string of
    // at most 255 bytes, so that is what the word becomes; `cut` tells when
    // that differs from the word. A word that starts with a NUL byte would
    // become an empty name, which no save could write back: it is refused.
    bool readName(std::string& name, bool& cut) {
        skipSeparators();
        const size_t start = at;
        while (at < text.size() && !isScoreSeparator(text[at])) {
            ++at;
        }
        const std::string word = text.substr(start, at - start);
        name = word.substr(0, word.find('\0')).substr(0, maxScoreNameLength);
        cut = name.size() != word.size();
        return !name.empty();
    }

    // A signed decimal that fits 32 bits; the first character that cannot
    // continue it is left to begin the next name.
    bool readScore(int32_t& score) {
        skipSeparators();
        const bool negative = at < text.size() && text[at] == '-';
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
            ++at;
        }
        if (at == text.size() || !isDigit(text[at])) {
            return false;
        }
        const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min())
                                       : std::numeric_limits<int32_t>::max();
        int64_t magnitude = 0;
        bool inRange = true;
        for (; at < text.size() && isDigit(text[at]); ++at) {
            magnitude = magnitude * 10 + (text[at] - '0');
            if (magnitude > limit) {
                inRange = false;
                magnitude = limit;
            }
        }
        score = static_cast<int32_t>(negative ? -magnitude : magnitude);
        return inRange;
    }

private:
    const std::string& text;
    size_t at = 0;
};

}  // namespace

ScoreText parseScoreText(const std::string& text, size_t limit) {
    ScoreText parsed;
    Reader reader(text);
    while (parsed.entries.size() < limit) {
        reader.skipSeparators();
        if (reader.atEnd()) {
            return parsed;
        }
        ScoreEntry entry;
        bool cut = false;
        if (!reader.readName(entry.name, cut) || !reader.readScore(entry.score)) {
            parsed.whole = false;
            return parsed;
        }
        parsed.whole = parsed.whole && !cut;
        parsed.entries.push_back(entry);
    }
    reader.skipSeparators();
    parsed.whole = parsed.whole && reader.atEnd();
    return parsed;
}

std::string formatScoreText(const std::vector<ScoreEntry>& entries) {
    std::string text;
    for (const ScoreEntry& entry : entries) {
        text += entry.name;
        text += ' ';
        text += std::to_string(entry.score);
        text += '\n';
    }
    return text;
}
