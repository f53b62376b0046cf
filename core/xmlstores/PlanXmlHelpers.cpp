/*
 * Converts attribute text to int the way atoi does, saturating past the 32-bit range, and reads
 * and writes number attributes with it. The readers return the fallback or false when the element
 * is null or lacks the attribute.
 */
#include "core/xmlstores/PlanXmlHelpers.h"

#include <climits>
#include <string>

namespace PlanXml {

int ToInt(const char *text)
{
    if (!text)
        return 0;
    const char *p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = (*p == '-');
        ++p;
    }
    // Accumulate with a ceiling well above the 32-bit range, so long digit
    // strings cannot overflow.
    const unsigned long long ceiling = 1ULL << 40;
    unsigned long long magnitude = 0;
    while (*p >= '0' && *p <= '9') {
        // Digits past the ceiling are still consumed but no longer added, so magnitude stays below
        // about 2^44.
        if (magnitude < ceiling)
            magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
        ++p;
    }
    const long long value = negative ? -static_cast<long long>(magnitude)
                                     : static_cast<long long>(magnitude);
    // Values up to UINT32_MAX keep their bit pattern: "4294967295" becomes -1 and "3000000000" a
    // negative int, while "4294967296" gives INT_MAX.
    if (value > static_cast<long long>(UINT32_MAX))
        return INT_MAX;
    if (value < static_cast<long long>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(value)));
}

int IntAttributeOr(const TiXmlElement *e, const char *name, int fallback)
{
    const char *v = e ? e->Attribute(name) : nullptr;
    return v ? ToInt(v) : fallback;
}

bool RequiredIntAttribute(const TiXmlElement *e, const char *name, int *out)
{
    const char *v = e ? e->Attribute(name) : nullptr;
    if (!v)
        return false;
    *out = ToInt(v);
    return true;
}

void SetSignedAttribute(TiXmlElement *e, const char *name, int value)
{
    e->SetAttribute(name, std::to_string(value).c_str());
}

void SetUnsignedAttribute(TiXmlElement *e, const char *name, int value)
{
    // Read back with ToInt, the unsigned text yields the same int; for example, -1 is written as
    // 4294967295.
    e->SetAttribute(name, std::to_string(static_cast<uint32_t>(value)).c_str());
}

} // namespace PlanXml
