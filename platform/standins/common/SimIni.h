#pragma once
// A small INI reader shared by the stand-in libraries (no Qt: the stand-ins
// are plain C++ libraries loaded with dlopen).
//
// Format: "[Section]" lines open a section; "key=value" lines belong to the
// section above them; blank lines and lines starting with ';' or '#' are
// skipped; keys, values and section names are trimmed of surrounding blanks.
// Section and key names compare case-insensitively. A later duplicate key
// replaces the earlier one. Not thread-safe: one object per reader.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class CSimIni
{
public:
    // Reads a file; false when it cannot be opened or is larger than 1 MB.
    bool Load(const std::string& path);
    // Reads from text (used by tests of the stand-ins).
    void Parse(const std::string& text);

    std::vector<std::string> Sections() const;   // in file order
    bool HasKey(const std::string& section, const std::string& key) const;
    std::string Value(const std::string& section, const std::string& key,
                      const std::string& fallback = std::string()) const;
    // The value as a decimal int; the fallback when missing or not a number.
    int IntValue(const std::string& section, const std::string& key, int fallback) const;

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    const Section* Find(const std::string& name) const;
    std::vector<Section> m_sections;
};

// Helpers shared by the stand-ins.
std::string SimTrim(const std::string& text);
std::vector<std::string> SimSplit(const std::string& text, char separator);  // trimmed parts
bool SimEqualNoCase(const std::string& a, const std::string& b);
bool SimParseInt(const std::string& text, int* out);
// Copies text into a fixed field of `size` bytes: cut to fit, always
// terminated, the rest zero-filled.
void SimCopyText(char* dst, size_t size, const std::string& src);
// Text of a C string argument, read up to its terminator or max bytes ("" for null).
std::string SimBoundedText(const char* text, size_t max = 256);
// The stand-in's data file: `chosen` when not empty, else the file named by
// the environment variable envVar when set, else fileName beside the library
// this code is linked into.
std::string SimDataFilePath(const std::string& chosen, const char* envVar, const char* fileName);
// True for "localhost", "::1" and IPv4 texts 127.x.y.z.
bool SimIsLoopbackAddress(const std::string& address);
// The IPv4 text of a loopback address: "127.0.0.1" for "localhost" and "::1".
std::string SimIpText(const std::string& address);
// Two addresses name the same simulated host ("localhost" is 127.0.0.1).
bool SimSameHost(const std::string& a, const std::string& b);
