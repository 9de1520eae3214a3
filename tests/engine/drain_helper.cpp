// Returns once everything written so far to its standard output, a pipe, has been read by the
// other end. A script that runs it between two writes knows that the reader takes the second
// write in a read of its own, however slowly the machine runs.

#include <sys/ioctl.h>
#include <unistd.h>

int main()
{
    // Gives up after about a minute, so that a reader that never reads cannot hold a test forever.
    for (int waited = 0; waited < 60000; ++waited) {
        int pending = 0;
        if (::ioctl(STDOUT_FILENO, FIONREAD, &pending) != 0)
            return 2;
        if (pending == 0)
            return 0;
        ::usleep(1000);
    }
    return 1;
}
