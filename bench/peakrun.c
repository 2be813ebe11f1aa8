/* Runs one command and prints its wall time in seconds and its peak resident
   memory in KiB. Kept tiny (and static where possible) because a child's
   peak memory starts from the memory of the process that started it. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s <stdout file, +file or -> command...\n", argv[0]);
        return 2;
    }
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = fork();
    if (pid == 0) {
        /* "+file": standard output continues at the end of an existing file
           (not in append mode, so the kernel may still copy file to file). */
        if (argv[1][0] == '+') {
            int fd = open(argv[1] + 1, O_WRONLY);
            if (fd < 0 || lseek(fd, 0, SEEK_END) < 0 || dup2(fd, 1) < 0)
                _exit(126);
            close(fd);
        } else if (argv[1][0] != '-' || argv[1][1] != 0) {
            int fd = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || dup2(fd, 1) < 0)
                _exit(126);
            close(fd);
        }
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return 2;
    clock_gettime(CLOCK_MONOTONIC, &end);
    double seconds = (double)(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
    printf("%.6f %ld\n", seconds, usage.ru_maxrss);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
