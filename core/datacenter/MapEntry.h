#pragma once
// Copying an entry out of one of the data center's keyed tables.
//
// Not locked itself: the caller holds the lock of the table.

// Copies the value at `it` to `out` when one is given: 0, or -1 when `it` is
// the map's end (no such entry, or a walk that has ended).
template <class Map, class Iterator, class Value>
int CopyMapValue(const Map &map, Iterator it, Value *out)
{
    if (it == map.end())
        return -1;
    if (out)
        *out = it->second;
    return 0;
}

// Copies the entry of `key` to `out` when one is given: 0, or -1 when the
// map has none.
template <class Map, class Value>
int CopyMapEntry(const Map &map, const typename Map::key_type &key, Value *out)
{
    return CopyMapValue(map, map.find(key), out);
}
