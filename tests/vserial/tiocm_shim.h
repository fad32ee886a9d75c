/* Serial-port behaviour for pseudo-terminal slaves (modem lines, data bits, parity), see
 * tiocm_shim.c. */
#pragma once

#include <stddef.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Lines a TIOCMGET on the pty slave `dev` answers: the outputs the program drove
 * (DTR, RTS, OUT1, OUT2, LOOP) and the inputs the device side drives (CTS, DSR, CD, RI). */
int vl_tiocm_lines(dev_t dev);

/* Sets the input lines (CTS, DSR, CD, RI) of `dev`; other bits are ignored. */
void vl_tiocm_set_inputs(dev_t dev, int bits);

/* `cflag` as read from the kernel for `dev`, with the character size and parity a program set
 * put back in (a pty itself forces CS8 and no parity). */
unsigned int vl_tiocm_cflag(dev_t dev, unsigned int cflag);

/* Line error counts that TIOCGICOUNT on `dev` answers from now on (frame, parity, overrun,
 * buf_overrun, brk; the other fields stay 0). Until this is called the request fails as the
 * kernel fails it on a pty (ENOTTY), as on a driver without the counts. */
void vl_tiocm_set_icount(dev_t dev, int frame, int parity, int overrun, int bufOverrun, int brk);

/* Break state of `dev` as the program set it with TIOCSBRK/TIOCCBRK: whether a break is held
 * now, how many were started, and how long the last finished one was held (ms, -1 for none). */
void vl_tiocm_break_state(dev_t dev, int *on, int *count, long long *lastHeldMs);

/* While `fail` is set, TIOCMGET on `dev` fails with EIO, as on a port whose device is failing
 * while the rest of it still answers. */
void vl_tiocm_fail_reads(dev_t dev, int fail);

/* Drops any state kept for `dev`, so a new pty with a reused number starts fresh. */
void vl_tiocm_forget(dev_t dev);

/* Moves this process's device states into shared memory, from now on used by this process and by
 * every process started with the environment variable VL_TIOCM_SHARED set to the path written to
 * `path` and the shim preloaded. Call it before the ports are in use. 0 on success, -1 (errno)
 * otherwise. */
int vl_tiocm_share(char *path, size_t pathSize);

/* The ioctl that calls are forwarded to (the next definition after this one). */
void *vl_tiocm_forward_target(void);

#ifdef __cplusplus
}
#endif
