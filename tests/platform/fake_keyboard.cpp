// Stands in for the on-screen keyboard program in tests: runs until it is ended.
#include <unistd.h>

int main()
{
    for (;;)
        pause();
}
