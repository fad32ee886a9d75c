/*
 * Interposer that makes pseudo-terminal slaves behave like serial ports for libserialport.
 *
 * A pty slave differs from a UART in two ways that matter here:
 *  - it rejects the modem-line ioctls (TIOCMGET, TIOCMSET, TIOCMBIS, TIOCMBIC) and
 *    TIOCGSERIAL/TIOCSSERIAL with ENOTTY, and libserialport's sp_open fails on that;
 *  - it keeps no line error counts (TIOCGICOUNT fails with ENOTTY) and a break
 *    (TIOCSBRK/TIOCCBRK) leaves no trace;
 *  - it forces CS8 and clears PARENB on every termios change, so data bits and parity that a
 *    program sets never show in the termios it reads back. glibc's tcsetattr even fails with
 *    EINVAL when a change to them is all that did not take (it checks with its own TCGETS).
 * This file defines `ioctl`, `tcgetattr` and `tcsetattr`, forwards every call to the next
 * definition (libc's, or the sanitizer's interceptor in a sanitized build), and on pty slaves
 * only: answers the modem-line requests that the kernel refused with ENOTTY or EINVAL from a
 * small table, and remembers the character size and parity a program set, through tcsetattr or
 * any TCSETS/TCSETS2 ioctl, so that reading the termios back by tcgetattr or TCGETS/TCGETS2 gives
 * them again, as a UART would. tcsetattr on a pty slave sends the TCSETS* request itself, without
 * glibc's check. Errors other than ENOTTY/EINVAL pass through: after a hangup the kernel says
 * EIO, exactly as for a removed USB adapter, and the caller must see that.
 *
 * Two ways to use it:
 *  - linked into a test executable: the executable's definitions preempt libc's for every shared
 *    library, libserialport included (the executable must export them, see CMakeLists.txt);
 *  - built as a shared object and loaded with LD_PRELOAD (run_on_vports.sh).
 *
 * The state belongs to the device (keyed by the slave's device number), as on a real port: every
 * fd of the same pty sees the same lines and settings. Outputs start raised (DTR, RTS), as the
 * kernel raises them when a real port opens; inputs start as a connected null-modem peer gives
 * them (CTS, DSR, CD). TIOCGICOUNT is answered only once a test has set counts for the device
 * (vl_tiocm_set_icount); until then it fails as the kernel fails it. Breaks set and cleared are
 * recorded with the time they were held. The file is plain C that also compiles as C++.
 */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif

#include "tiocm_shim.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <pthread.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

/* Unix98 pty slaves use majors 136 to 143. */
#define VL_PTY_SLAVE_MAJOR_FIRST 136u
#define VL_PTY_SLAVE_MAJOR_LAST 143u

/* glibc's <sys/ioctl.h> leaves these out; values from the kernel's termios.h. */
#ifndef TIOCM_OUT1
#define TIOCM_OUT1 0x2000
#endif
#ifndef TIOCM_OUT2
#define TIOCM_OUT2 0x4000
#endif
#ifndef TIOCM_LOOP
#define TIOCM_LOOP 0x8000
#endif

/* glibc declares ioctl noexcept in C++; the definition has to say the same. */
#ifdef __cplusplus
#define VL_NOEXCEPT noexcept
#else
#define VL_NOEXCEPT
#endif

#define VL_OUTPUT_LINES (TIOCM_DTR | TIOCM_RTS | TIOCM_OUT1 | TIOCM_OUT2 | TIOCM_LOOP)
#define VL_INPUT_LINES (TIOCM_CTS | TIOCM_CAR | TIOCM_RNG | TIOCM_DSR)
#define VL_DEFAULT_LINES (TIOCM_DTR | TIOCM_RTS | TIOCM_CTS | TIOCM_DSR | TIOCM_CAR)

/* TCGETS2 and friends as the generic ioctl encoding gives them for the 44-byte struct termios2;
 * glibc's headers have no struct termios2 to expand the kernel's macros with. */
#define VL_TCGETS2 0x802C542Aul
#define VL_TCSETS2 0x402C542Bul
#define VL_TCSETSW2 0x402C542Cul
#define VL_TCSETSF2 0x402C542Dul

/* glibc's flag in c_iflag for "input speed 0" (the same as the output speed); never sent to the
 * kernel. */
#define VL_IBAUD0 020000000000u

/* vl_pty_tcsetattr hands glibc's struct termios to the kernel as its own: the flags, line
 * discipline and control characters must sit where the kernel's struct has them. */
typedef char vl_termios_layout_check
    [offsetof(struct termios, c_line) == 16 && offsetof(struct termios, c_cc) == 17 ? 1 : -1];

/* The termios bits a pty overrides: character size and parity. */
#define VL_FRAME_BITS (CSIZE | PARENB | PARODD | CMSPAR)

#define VL_MAX_DEVICES 256

typedef int (*vl_ioctl_fn)(int, unsigned long, ...);
typedef int (*vl_tcgetattr_fn)(int, struct termios *);
typedef int (*vl_tcsetattr_fn)(int, int, const struct termios *);

struct vl_device_state {
    dev_t dev;
    int used;
    int lines;
    int serialSet;
    struct serial_struct serial;
    int frameSet;
    unsigned int frame;
    int icountSet;
    struct serial_icounter_struct icount;
    int failReads;
    int breakOn;
    int breakCount;
    long long breakSince;
    long long lastBreakMs;
};

/* The device states. A process keeps its own table, unless it shares it (vl_tiocm_share): then
 * the table lives in shared memory that other processes with the shim attach to, so that a
 * program a test starts (ser2net) and the test see the same lines and settings. The lock is
 * robust: a process killed while holding it does not stop the others. */
struct vl_table {
    pthread_mutex_t lock;
    unsigned nextEvict;
    struct vl_device_state devices[VL_MAX_DEVICES];
};

static struct vl_table s_own = {PTHREAD_MUTEX_INITIALIZER};
static struct vl_table *s_table = &s_own;
static vl_ioctl_fn s_next;
static vl_tcgetattr_fn s_nextTcgetattr;
static vl_tcsetattr_fn s_nextTcsetattr;

static void vl_lock(void)
{
    struct vl_table *table = __atomic_load_n(&s_table, __ATOMIC_ACQUIRE);
    /* A process that died holding the lock left the table as it was: carry on with it. */
    if (pthread_mutex_lock(&table->lock) == EOWNERDEAD)
        pthread_mutex_consistent(&table->lock);
}

static void vl_unlock(void)
{
    pthread_mutex_unlock(&__atomic_load_n(&s_table, __ATOMIC_ACQUIRE)->lock);
}

/* A process started with VL_TIOCM_SHARED in its environment uses the table shared there. */
__attribute__((constructor)) static void vl_attach_shared(void)
{
    const char *path = getenv("VL_TIOCM_SHARED");
    void *mem;
    int fd;
    if (path == NULL || *path == '\0')
        return;
    fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return;
    mem = mmap(NULL, sizeof(struct vl_table), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (mem != MAP_FAILED)
        __atomic_store_n(&s_table, (struct vl_table *)mem, __ATOMIC_RELEASE);
}

/* Last resort when no other ioctl can be found: the system call itself. */
static int vl_raw_ioctl(int fd, unsigned long request, ...)
{
    va_list ap;
    void *arg;
    va_start(ap, request);
    arg = va_arg(ap, void *);
    va_end(ap);
    return (int)syscall(SYS_ioctl, fd, request, arg);
}

static vl_ioctl_fn vl_next_ioctl(void)
{
    vl_ioctl_fn fn = __atomic_load_n(&s_next, __ATOMIC_ACQUIRE);
    if (fn == NULL) {
        void *sym = dlsym(RTLD_NEXT, "ioctl");
        /* memcpy: ISO C has no conversion from object to function pointer. */
        memcpy(&fn, &sym, sizeof fn);
        if (fn == NULL || fn == (vl_ioctl_fn)ioctl)
            fn = vl_raw_ioctl;
        __atomic_store_n(&s_next, fn, __ATOMIC_RELEASE);
    }
    return fn;
}

static vl_tcgetattr_fn vl_next_tcgetattr(void)
{
    vl_tcgetattr_fn fn = __atomic_load_n(&s_nextTcgetattr, __ATOMIC_ACQUIRE);
    if (fn == NULL) {
        void *sym = dlsym(RTLD_NEXT, "tcgetattr");
        memcpy(&fn, &sym, sizeof fn);
        __atomic_store_n(&s_nextTcgetattr, fn, __ATOMIC_RELEASE);
    }
    return fn;
}

static vl_tcsetattr_fn vl_next_tcsetattr(void)
{
    vl_tcsetattr_fn fn = __atomic_load_n(&s_nextTcsetattr, __ATOMIC_ACQUIRE);
    if (fn == NULL) {
        void *sym = dlsym(RTLD_NEXT, "tcsetattr");
        memcpy(&fn, &sym, sizeof fn);
        __atomic_store_n(&s_nextTcsetattr, fn, __ATOMIC_RELEASE);
    }
    return fn;
}

void *vl_tiocm_forward_target(void)
{
    vl_ioctl_fn fn = vl_next_ioctl();
    void *p;
    memcpy(&p, &fn, sizeof p);
    return p;
}

static int vl_is_termios_set(unsigned long request)
{
    switch (request) {
    case TCSETS:
    case TCSETSW:
    case TCSETSF:
    case VL_TCSETS2:
    case VL_TCSETSW2:
    case VL_TCSETSF2:
        return 1;
    default:
        return 0;
    }
}

static int vl_is_termios_get(unsigned long request)
{
    return request == TCGETS || request == VL_TCGETS2;
}

static int vl_is_emulated(unsigned long request)
{
    switch (request) {
    case TIOCMGET:
    case TIOCMSET:
    case TIOCMBIS:
    case TIOCMBIC:
    case TIOCGSERIAL:
    case TIOCSSERIAL:
        return 1;
    default:
        return 0;
    }
}

static int vl_pty_slave_device(int fd, dev_t *dev)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))
        return 0;
    if (major(st.st_rdev) < VL_PTY_SLAVE_MAJOR_FIRST || major(st.st_rdev) > VL_PTY_SLAVE_MAJOR_LAST)
        return 0;
    *dev = st.st_rdev;
    return 1;
}

/* Caller holds the lock. The entry of `dev`, or NULL. */
static struct vl_device_state *vl_find(dev_t dev)
{
    int i;
    for (i = 0; i < VL_MAX_DEVICES; ++i) {
        if (s_table->devices[i].used && s_table->devices[i].dev == dev)
            return &s_table->devices[i];
    }
    return NULL;
}

/* Caller holds the lock. Finds or makes the entry of `dev`; evicts round-robin when full. */
static struct vl_device_state *vl_state(dev_t dev)
{
    struct vl_device_state *free_slot = NULL;
    struct vl_device_state *st;
    int i;
    for (i = 0; i < VL_MAX_DEVICES; ++i) {
        if (s_table->devices[i].used && s_table->devices[i].dev == dev)
            return &s_table->devices[i];
        if (!s_table->devices[i].used && free_slot == NULL)
            free_slot = &s_table->devices[i];
    }
    if (free_slot == NULL)
        free_slot = &s_table->devices[s_table->nextEvict++ % VL_MAX_DEVICES];
    st = free_slot;
    memset(st, 0, sizeof *st);
    st->used = 1;
    st->dev = dev;
    st->lines = VL_DEFAULT_LINES;
    st->lastBreakMs = -1;
    return st;
}

static long long vl_now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

/* After a successful TIOCSBRK or TIOCCBRK on `fd`: the break's start or end. Keeps errno. */
static void vl_record_break(int fd, unsigned long request)
{
    const int err = errno;
    dev_t dev;
    struct vl_device_state *st;
    if (vl_pty_slave_device(fd, &dev)) {
        vl_lock();
        st = vl_state(dev);
        if (request == TIOCSBRK && !st->breakOn) {
            st->breakOn = 1;
            st->breakCount++;
            st->breakSince = vl_now_ms();
        } else if (request == TIOCCBRK && st->breakOn) {
            st->breakOn = 0;
            st->lastBreakMs = vl_now_ms() - st->breakSince;
        }
        vl_unlock();
    }
    errno = err;
}

/* Whether a test made TIOCMGET fail on the pty slave behind `fd`. Keeps errno. */
static int vl_reads_fail(int fd)
{
    const int err = errno;
    dev_t dev;
    struct vl_device_state *st;
    int fail = 0;
    if (vl_pty_slave_device(fd, &dev)) {
        vl_lock();
        st = vl_find(dev);
        fail = st != NULL && st->failReads;
        vl_unlock();
    }
    errno = err;
    return fail;
}

static const char *s_icountFile;

static void vl_read_icount_env(void)
{
    s_icountFile = getenv("VL_TIOCM_ICOUNT_FILE");
}

/* Counts from the file named by VL_TIOCM_ICOUNT_FILE ("frame parity overrun buf_overrun brk"),
 * for a program run by run_on_vports.sh; 0 when there is no such file. */
static int vl_icount_from_file(struct serial_icounter_struct *counts)
{
    static pthread_once_t once = PTHREAD_ONCE_INIT;
    const char *path;
    char text[128];
    ssize_t n;
    int fd;
    pthread_once(&once, vl_read_icount_env);
    path = s_icountFile;
    if (path == NULL || (fd = open(path, O_RDONLY | O_CLOEXEC)) < 0)
        return 0;
    n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0)
        return 0;
    text[n] = 0;
    memset(counts, 0, sizeof *counts);
    return sscanf(text, "%d %d %d %d %d", &counts->frame, &counts->parity, &counts->overrun,
                  &counts->buf_overrun, &counts->brk) == 5;
}

/* TIOCGICOUNT on a pty slave whose counts a test set; -1 (errno untouched) otherwise. */
static int vl_answer_icount(int fd, void *arg)
{
    dev_t dev;
    struct vl_device_state *st;
    struct serial_icounter_struct counts;
    int answered = 0;
    if (arg == NULL || !vl_pty_slave_device(fd, &dev))
        return -1;
    vl_lock();
    st = vl_find(dev);
    if (st != NULL && st->icountSet) {
        memcpy(arg, &st->icount, sizeof st->icount);
        answered = 1;
    }
    vl_unlock();
    if (!answered && vl_icount_from_file(&counts)) {
        memcpy(arg, &counts, sizeof counts);
        answered = 1;
    }
    return answered ? 0 : -1;
}

static void vl_default_serial(struct serial_struct *s, dev_t dev)
{
    memset(s, 0, sizeof *s);
    s->type = PORT_16550A;
    s->line = (int)minor(dev);
    s->xmit_fifo_size = 16;
    s->baud_base = 115200;
    s->close_delay = 50;
    s->closing_wait = 3000;
}

static int vl_emulate(dev_t dev, unsigned long request, void *arg)
{
    struct vl_device_state *st;
    int value = 0;
    if (arg == NULL) {
        errno = EFAULT;
        return -1;
    }
    if (request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC)
        memcpy(&value, arg, sizeof value);

    vl_lock();
    st = vl_state(dev);
    switch (request) {
    case TIOCMGET:
        memcpy(arg, &st->lines, sizeof st->lines);
        break;
    case TIOCMSET:
        st->lines = (st->lines & ~VL_OUTPUT_LINES) | (value & VL_OUTPUT_LINES);
        break;
    case TIOCMBIS:
        st->lines |= value & VL_OUTPUT_LINES;
        break;
    case TIOCMBIC:
        st->lines &= ~(value & VL_OUTPUT_LINES);
        break;
    case TIOCGSERIAL:
        if (!st->serialSet) {
            vl_default_serial(&st->serial, dev);
            st->serialSet = 1;
        }
        memcpy(arg, &st->serial, sizeof st->serial);
        break;
    case TIOCSSERIAL:
        memcpy(&st->serial, arg, sizeof st->serial);
        st->serialSet = 1;
        break;
    default:
        break;
    }
    vl_unlock();
    return 0;
}

/* Keeps the character size and parity of `cflag` as the settings of `dev`. */
static void vl_store_frame(dev_t dev, unsigned int cflag)
{
    struct vl_device_state *st;
    vl_lock();
    st = vl_state(dev);
    st->frame = cflag & VL_FRAME_BITS;
    st->frameSet = 1;
    vl_unlock();
}

/* Both run after a successful call and keep its errno. */
static void vl_record_frame(int fd, unsigned int cflag)
{
    const int err = errno;
    dev_t dev;
    if (vl_pty_slave_device(fd, &dev))
        vl_store_frame(dev, cflag);
    errno = err;
}

static unsigned int vl_apply_frame(dev_t dev, unsigned int cflag)
{
    struct vl_device_state *st;
    vl_lock();
    st = vl_find(dev);
    if (st != NULL && st->frameSet)
        cflag = (cflag & ~(unsigned int)VL_FRAME_BITS) | st->frame;
    vl_unlock();
    return cflag;
}

static void vl_patch_frame(int fd, tcflag_t *cflag)
{
    const int err = errno;
    dev_t dev;
    if (vl_pty_slave_device(fd, &dev))
        *cflag = vl_apply_frame(dev, *cflag);
    errno = err;
}

/* The kernel's struct termios and struct termios2 both start with four tcflag_t:
 * c_iflag, c_oflag, c_cflag, c_lflag. */
static tcflag_t *vl_kernel_cflag(void *arg)
{
    return (tcflag_t *)((char *)arg + 2 * sizeof(tcflag_t));
}

int ioctl(int fd, unsigned long request, ...) VL_NOEXCEPT
{
    va_list ap;
    void *arg;
    int ret;
    int err;
    dev_t dev;

    va_start(ap, request);
    arg = va_arg(ap, void *);
    va_end(ap);

    if (request == TIOCMGET && vl_reads_fail(fd)) {
        errno = EIO;
        return -1;
    }
    ret = vl_next_ioctl()(fd, request, arg);
    if (ret != -1 && (request == TIOCSBRK || request == TIOCCBRK)) {
        vl_record_break(fd, request);
        return ret;
    }
    if (ret == -1 && request == TIOCGICOUNT) {
        err = errno;
        if (vl_answer_icount(fd, arg) == 0)
            return 0;
        errno = err;
        return ret;
    }
    if (ret != -1) {
        if (arg != NULL && vl_is_termios_set(request)) {
            tcflag_t cflag;
            memcpy(&cflag, vl_kernel_cflag(arg), sizeof cflag);
            vl_record_frame(fd, cflag);
        } else if (arg != NULL && vl_is_termios_get(request)) {
            tcflag_t cflag;
            memcpy(&cflag, vl_kernel_cflag(arg), sizeof cflag);
            vl_patch_frame(fd, &cflag);
            memcpy(vl_kernel_cflag(arg), &cflag, sizeof cflag);
        }
        return ret;
    }
    if (!vl_is_emulated(request))
        return ret;
    err = errno;
    if ((err != ENOTTY && err != EINVAL) || !vl_pty_slave_device(fd, &dev)) {
        errno = err;
        return ret;
    }
    return vl_emulate(dev, request, arg);
}

int tcgetattr(int fd, struct termios *t) VL_NOEXCEPT
{
    int ret = vl_next_tcgetattr()(fd, t);
    if (ret == 0)
        vl_patch_frame(fd, &t->c_cflag);
    return ret;
}

/* tcsetattr on a pty slave, done here rather than by glibc. After a TCSANOW change glibc reads the
 * termios back, and when nothing else changed but CSIZE or PARENB did not take, it fails with
 * EINVAL: on a pty they never take, so re-applying a frame with 7 data bits or parity (as sp_open
 * and every libserialport setter do) would fail, though a UART accepts it. The request goes to
 * the kernel as glibc would send it, and the frame is kept for reading back. */
static int vl_pty_tcsetattr(int fd, dev_t dev, int actions, const struct termios *t)
{
    unsigned long request;
    struct termios k;
    int ret;
    switch (actions) {
    case TCSANOW:
        request = TCSETS;
        break;
    case TCSADRAIN:
        request = TCSETSW;
        break;
    case TCSAFLUSH:
        request = TCSETSF;
        break;
    default:
        errno = EINVAL;
        return -1;
    }
    /* glibc's struct termios starts with the kernel's (flags, line discipline, 19 control
     * characters); the whole struct is passed so that a sanitizer's ioctl check, which reads
     * sizeof(struct termios), stays within it. */
    k = *t;
    k.c_iflag &= ~(tcflag_t)VL_IBAUD0;
    ret = vl_next_ioctl()(fd, request, &k);
    if (ret == 0)
        vl_store_frame(dev, t->c_cflag);
    return ret;
}

int tcsetattr(int fd, int actions, const struct termios *t) VL_NOEXCEPT
{
    const int err = errno;
    dev_t dev;
    if (t != NULL && vl_pty_slave_device(fd, &dev)) {
        errno = err;
        return vl_pty_tcsetattr(fd, dev, actions, t);
    }
    errno = err;
    return vl_next_tcsetattr()(fd, actions, t);
}

unsigned int vl_tiocm_cflag(dev_t dev, unsigned int cflag)
{
    return vl_apply_frame(dev, cflag);
}

int vl_tiocm_lines(dev_t dev)
{
    int lines;
    vl_lock();
    lines = vl_state(dev)->lines;
    vl_unlock();
    return lines;
}

void vl_tiocm_set_inputs(dev_t dev, int bits)
{
    struct vl_device_state *st;
    vl_lock();
    st = vl_state(dev);
    st->lines = (st->lines & ~VL_INPUT_LINES) | (bits & VL_INPUT_LINES);
    vl_unlock();
}

void vl_tiocm_set_icount(dev_t dev, int frame, int parity, int overrun, int bufOverrun, int brk)
{
    struct vl_device_state *st;
    vl_lock();
    st = vl_state(dev);
    memset(&st->icount, 0, sizeof st->icount);
    st->icount.frame = frame;
    st->icount.parity = parity;
    st->icount.overrun = overrun;
    st->icount.buf_overrun = bufOverrun;
    st->icount.brk = brk;
    st->icountSet = 1;
    vl_unlock();
}

void vl_tiocm_break_state(dev_t dev, int *on, int *count, long long *lastHeldMs)
{
    struct vl_device_state *st;
    vl_lock();
    st = vl_state(dev);
    if (on)
        *on = st->breakOn;
    if (count)
        *count = st->breakCount;
    if (lastHeldMs)
        *lastHeldMs = st->lastBreakMs;
    vl_unlock();
}

void vl_tiocm_fail_reads(dev_t dev, int fail)
{
    vl_lock();
    vl_state(dev)->failReads = fail;
    vl_unlock();
}

void vl_tiocm_forget(dev_t dev)
{
    int i;
    vl_lock();
    for (i = 0; i < VL_MAX_DEVICES; ++i) {
        if (s_table->devices[i].used && s_table->devices[i].dev == dev)
            s_table->devices[i].used = 0;
    }
    vl_unlock();
}

int vl_tiocm_share(char *path, size_t pathSize)
{
    pthread_mutexattr_t attr;
    struct vl_table *table;
    void *mem;
    const int fd = memfd_create("vl-tiocm", 0);
    if (fd < 0)
        return -1;
    if (ftruncate(fd, sizeof(struct vl_table)) != 0) {
        close(fd);
        return -1;
    }
    mem = mmap(NULL, sizeof(struct vl_table), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mem == MAP_FAILED) {
        close(fd);
        return -1;
    }
    table = (struct vl_table *)mem;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&table->lock, &attr);
    pthread_mutexattr_destroy(&attr);
    /* The states so far move along; the file stays open as long as this process lives. */
    vl_lock();
    memcpy(table->devices, s_table->devices, sizeof table->devices);
    table->nextEvict = s_table->nextEvict;
    {
        struct vl_table *old = s_table;
        __atomic_store_n(&s_table, table, __ATOMIC_RELEASE);
        pthread_mutex_unlock(&old->lock);
    }
    snprintf(path, pathSize, "/proc/%d/fd/%d", (int)getpid(), fd);
    return 0;
}
