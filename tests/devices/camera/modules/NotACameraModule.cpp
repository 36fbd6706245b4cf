// Shared objects that the camera module loader must refuse: with
// VESPIN_REFUSING_ENTRY, the entry exists and refuses every interface version (a
// module built for another panel); without it, there is no entry at all.

#ifdef VESPIN_REFUSING_ENTRY
extern "C" __attribute__((visibility("default"))) void* vespinCameraModule(int) {
    return nullptr;
}
#else
extern "C" __attribute__((visibility("default"))) int somethingElse() {
    return 0;
}
#endif
