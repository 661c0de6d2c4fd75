// A library that a stand-in video library needs and cannot find at run time.
int UnfoundDependency() {
    return 1;
}
