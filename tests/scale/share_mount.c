/* Mounts a share with the kernel's text options (NFS: vers=4.1,addr=...;
 * SMB: vers=3.1.1,username=...), which busybox's mount does not send for
 * NFS: it speaks the old binary format only. A password is read from the
 * file the PASSWORD_FILE option names, so that it is never on a command
 * line. Usage: share_mount SOURCE TARGET TYPE OPTIONS [PASSWORD_FILE] */
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/mount.h>

int main(int argc, char **argv) {
  if (argc != 5 && argc != 6) {
    fprintf(stderr,
            "usage: share_mount SOURCE TARGET TYPE OPTIONS [PASSWORD_FILE]\n");
    return 2;
  }
  char options[4096];
  int size = snprintf(options, sizeof options, "%s", argv[4]);
  if (argc == 6) {
    FILE *file = fopen(argv[5], "r");
    char password[256];
    if (file == NULL || fgets(password, sizeof password, file) == NULL) {
      fprintf(stderr, "share_mount: cannot read %s\n", argv[5]);
      return 1;
    }
    fclose(file);
    password[strcspn(password, "\r\n")] = '\0';
    size =
        snprintf(options, sizeof options, "%s,password=%s", argv[4], password);
  }
  if (size < 0 || (size_t)size >= sizeof options) {
    fprintf(stderr, "share_mount: options too long\n");
    return 2;
  }
  if (mount(argv[1], argv[2], argv[3], 0, options) != 0) {
    fprintf(stderr, "share_mount: %s on %s (%s, %s): %s\n", argv[1], argv[2],
            argv[3], argv[4], strerror(errno));
    return 1;
  }
  return 0;
}
