#include "platform/standins/common/SimIni.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

std::string SimTrim(const std::string& text)
{
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
        --e;
    return text.substr(b, e - b);
}

std::vector<std::string> SimSplit(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    // Blank text gives no parts, but empty parts between separators are kept: "a,,b" gives "a",
    // "", "b".
    if (SimTrim(text).empty())
        return parts;
    size_t start = 0;
    for (;;) {
        const size_t pos = text.find(separator, start);
        // When no separator is left, pos is npos and substr takes the rest of the text.
        parts.push_back(SimTrim(text.substr(start, pos == std::string::npos ? std::string::npos : pos - start)));
        if (pos == std::string::npos)
            break;
        start = pos + 1;
    }
    return parts;
}

bool SimEqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool SimParseInt(const std::string& text, int* out)
{
    const std::string t = SimTrim(text);
    if (t.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 10);
    // Rejects trailing characters and values outside int. For example, "12x" fails because end
    // points at 'x'. strtol still accepts a leading sign.
    if (errno != 0 || !end || *end != 0 || v < INT_MIN || v > INT_MAX)
        return false;
    *out = static_cast<int>(v);
    return true;
}

void SimCopyText(char* dst, size_t size, const std::string& src)
{
    if (size == 0)
        return;
    // Example: size 4 and "abcdef" copy "abc", and the memset writes the terminator at index 3 and
    // zeroes anything after it.
    const size_t n = std::min(src.size(), size - 1);
    std::memcpy(dst, src.data(), n);
    std::memset(dst + n, 0, size - n);
}

std::string SimBoundedText(const char* text, size_t max)
{
    if (!text)
        return std::string();
    // memchr looks at no more than max bytes, so an unterminated buffer yields exactly max
    // characters.
    const void* end = std::memchr(text, 0, max);
    return std::string(text, end ? size_t(static_cast<const char*>(end) - text) : max);
}

namespace {

// Marks the library this file is linked into, so that data files are looked
// for beside that copy of it.
const int s_libraryAnchor = 0;

std::string LibraryFolder()
{
    Dl_info info{};
    // The address of a static object here resolves to the file of the library this code sits in.
    // On failure the folder is empty and SimDataFilePath returns "/" followed by the file name.
    if (!dladdr(&s_libraryAnchor, &info) || !info.dli_fname)
        return std::string();
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

std::string SimDataFilePath(const std::string& chosen, const char* envVar, const char* fileName)
{
    if (!chosen.empty())
        return chosen;
    const char* env = std::getenv(envVar);
    // An environment variable that is set but empty counts as unset.
    if (env && *env)
        return env;
    return LibraryFolder() + "/" + fileName;
}

bool SimIsLoopbackAddress(const std::string& address)
{
    if (SimEqualNoCase(address, "localhost") || address == "::1")
        return true;
    const std::vector<std::string> parts = SimSplit(address, '.');
    if (parts.size() != 4)
        return false;
    for (size_t i = 0; i < 4; ++i) {
        int v = -1;
        // The length and digit checks reject texts strtol would take. "+1" fails the digit loop,
        // and "0127" fails the length check.
        if (parts[i].empty() || parts[i].size() > 3 || !SimParseInt(parts[i], &v) || v < 0 || v > 255)
            return false;
        for (char c : parts[i]) {
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return false;
        }
        if (i == 0 && v != 127)
            return false;
    }
    return true;
}

std::string SimIpText(const std::string& address)
{
    return SimEqualNoCase(address, "localhost") || address == "::1" ? "127.0.0.1" : address;
}

static std::string CanonicalHost(const std::string& address)
{
    if (SimEqualNoCase(address, "localhost"))
        return "127.0.0.1";
    return address;
}

bool SimSameHost(const std::string& a, const std::string& b)
{
    return SimEqualNoCase(CanonicalHost(SimTrim(a)), CanonicalHost(SimTrim(b)));
}

bool CSimIni::Load(const std::string& path)
{
    // Clearing first means a failed Load leaves no sections, not those of an earlier load.
    m_sections.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg returns -1 on failure. The limit is 1048576 bytes.
    if (size < 0 || size > 1024 * 1024)
        return false;
    in.seekg(0, std::ios::beg);
    std::ostringstream text;
    text << in.rdbuf();
    Parse(text.str());
    return true;
}

void CSimIni::Parse(const std::string& text)
{
    m_sections.clear();
    // Every lookup starts at index 1, so keys stored here are never found.
    m_sections.push_back(Section());   // keys before the first section
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const std::string t = SimTrim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#')
            continue;
        // The brackets must close the trimmed line. Repeated section names become separate
        // sections, and Find returns the first of them.
        if (t.front() == '[' && t.back() == ']') {
            Section s;
            s.name = SimTrim(t.substr(1, t.size() - 2));
            m_sections.push_back(s);
            continue;
        }
        const size_t eq = t.find('=');
        // Lines without '=' are dropped. "=x" stores an empty key.
        if (eq == std::string::npos)
            continue;
        const std::string key = SimTrim(t.substr(0, eq));
        const std::string value = SimTrim(t.substr(eq + 1));
        Section& s = m_sections.back();
        bool replaced = false;
        // A later duplicate replaces the value but keeps the first key's spelling and position.
        for (auto& e : s.entries) {
            if (SimEqualNoCase(e.first, key)) {
                e.second = value;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            s.entries.emplace_back(key, value);
    }
}

std::vector<std::string> CSimIni::Sections() const
{
    std::vector<std::string> names;
    for (size_t i = 1; i < m_sections.size(); ++i)
        names.push_back(m_sections[i].name);
    return names;
}

const CSimIni::Section* CSimIni::Find(const std::string& name) const
{
    for (size_t i = 1; i < m_sections.size(); ++i) {
        if (SimEqualNoCase(m_sections[i].name, name))
            return &m_sections[i];
    }
    return nullptr;
}

bool CSimIni::HasKey(const std::string& section, const std::string& key) const
{
    const Section* s = Find(section);
    if (!s)
        return false;
    for (const auto& e : s->entries) {
        if (SimEqualNoCase(e.first, key))
            return true;
    }
    return false;
}

std::string CSimIni::Value(const std::string& section, const std::string& key, const std::string& fallback) const
{
    const Section* s = Find(section);
    if (!s)
        return fallback;
    for (const auto& e : s->entries) {
        if (SimEqualNoCase(e.first, key))
            return e.second;
    }
    return fallback;
}

int CSimIni::IntValue(const std::string& section, const std::string& key, int fallback) const
{
    int v = 0;
    // A missing key yields an empty string, which SimParseInt rejects, so the fallback is
    // returned.
    return SimParseInt(Value(section, key), &v) ? v : fallback;
}
