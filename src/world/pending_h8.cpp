// Access to the map-information entries for modules outside the map
// information reader, which is not built yet; these move there (defined
// without the attribute) when it is built.  Until then there are no entries.

// Number of map-information entries.
[[gnu::weak]] int G_MapInfoCount(void)
{
    return 0;
}

// The map name of entry index (0 <= index < G_MapInfoCount()).
[[gnu::weak]] const char *G_MapInfoMapName(int index)
{
    (void)index;
    return nullptr;
}
