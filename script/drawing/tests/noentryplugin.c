/* A library that is no plug-in: it lacks the entry. */
int NotThePluginEntry(void) {
    return 1;
}
