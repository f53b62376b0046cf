// The target that builds the precompiled test headers of one area library;
// it is linked but never run.
int main()
{
    return 0;
}
