// The simulated DOS: int 21h with the services the system uses, the memory
// block chain, the PSP and InDOS kept in DOS's data segment, and files inside
// a sandbox directory of the host.
#include <dirent.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/sim/machine_internal.h"

namespace sim {

namespace {

// Answers int 21h by dispatching on AH: console, vector, process and memory calls are handled
// directly, and file calls go on to a second dispatcher. File names are read from simulated
// memory, matched part by part against the host directory and opened as C streams, which a table
// keeps by DOS handle. Results go back in the registers, with carry and an error code in AX for
// failures. A test can order the nth call of a function to fail. install_dos must run first, since
// it builds the memory chain, the shell's PSP and the vectors that the calls rely on.
enum : uint16_t {
    int20_offset = 0x0010,
    int21_offset = 0x0020,
    int24_offset = 0x0030,
    int28_offset = 0x0040,
};

// DOS 3 and later keep the critical-error byte just before InDOS, at the
// start of the swappable data area.
enum : uint16_t { dos_critical_error_offset = dos_indos_offset - 1 };

enum : uint16_t {
    error_invalid_function = 1,
    error_file_not_found = 2,
    error_path_not_found = 3,
    error_too_many_files = 4,
    error_access_denied = 5,
    error_invalid_handle = 6,
    error_invalid_block = 9,
};

// Handles 0 to 4 are the standard devices and have no entry in the file table, so 5 to 19 leaves
// room for 15 open files.
const int first_file_handle = 5;
const int last_file_handle = 19;
const size_t path_limit = 128;

void succeed(Regs& r) { r.flags = (uint16_t)(r.flags & ~flag_carry); }

// AX is replaced by the error code, so a caller has to test carry before it takes AX as a result.
void fail(Regs& r, uint16_t error) {
    r.set_ax(error);
    r.flags = (uint16_t)(r.flags | flag_carry);
}

// Folds ASCII letters only, whatever the host's locale.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    return s;
}

}  // namespace

void Machine::Impl::install_dos() {
    // One free block holds all memory; the shell takes its part first.
    write8(first_memory_block, 0, 'Z');
    // Owner 0 marks the block free. Its size is in paragraphs and leaves out the header's own
    // paragraph, hence the minus 1.
    write16(first_memory_block, 1, 0);
    write16(first_memory_block, 3, (uint16_t)(memory_top - first_memory_block - 1));
    // Programs find the start of the chain in the word just before the list of lists, whose
    // address function 52h returns.
    write16(dos_data_segment, (uint16_t)(dos_lists_offset - 2), first_memory_block);
    write8(dos_data_segment, dos_indos_offset, 0);
    write8(dos_data_segment, dos_critical_error_offset, 0);

    add_service(FarPtr{int21_offset, dos_code_segment}, &Impl::dos_services);
    add_handler(FarPtr{int20_offset, dos_code_segment}, [this](Regs&) {
        // With no process running there is nothing to end, and the call simply returns.
        if (running_process() < 0) return;
        end_process(ProgramState::exited, 0, 0);
    });
    // The default critical-error answer is 3, which makes the failing call return an error instead
    // of asking the user.
    add_handler(FarPtr{int24_offset, dos_code_segment}, [](Regs& r) { r.set_ah_al(r.ah(), 3); });
    add_service(FarPtr{int28_offset, dos_code_segment}, &Impl::no_service);
    set_vector(0x20, FarPtr{int20_offset, dos_code_segment});
    set_vector(0x21, FarPtr{int21_offset, dos_code_segment});
    set_vector(0x24, FarPtr{int24_offset, dos_code_segment});
    set_vector(0x28, FarPtr{int28_offset, dos_code_segment});

    environment.push_back({"COMSPEC", "C:\\COMMAND.COM"});
    // The environment is allocated before the shell's PSP exists, so both block headers get their
    // owner afterwards. A header lies one paragraph below its block, with the owner at offset 1.
    uint16_t env_segment = allocate(environment_paragraphs, 0xFFFF);
    shell_psp = allocate(0x0100, 0xFFFF);
    write16((uint16_t)(env_segment - 1), 1, shell_psp);
    write16((uint16_t)(shell_psp - 1), 1, shell_psp);
    // The PSP starts with the bytes of an int 20h instruction, so a jump to its offset 0 ends the
    // program.
    write8(shell_psp, 0, 0xCD);
    write8(shell_psp, 1, 0x20);
    // The shell is its own parent, which marks the end of the chain for a program that follows the
    // parent links.
    write16(shell_psp, 0x16, shell_psp);
    write16(shell_psp, 0x2C, env_segment);
    write8(shell_psp, 0x81, '\r');
    // Has to come after the PSP's word 2Ch is written, as it finds the block's segment there.
    write_shell_environment();
    set_current_psp(shell_psp);
    dta = FarPtr{0x80, shell_psp};
}

void Machine::Impl::write_shell_environment() {
    // The shell's block has a fixed size: what does not fit is left out, as
    // COMMAND.COM refuses a variable when its environment is full.
    uint16_t env_segment = read16(shell_psp, 0x2C);
    // One byte is held back for the zero that closes the block. If the block had 2 paragraphs, the
    // limit would be 31: at offset 20 an entry of 10 characters and its zero just fit, and one of
    // 11 does not.
    size_t limit = (size_t)environment_paragraphs * 16 - 1;
    size_t at = 0;
    for (auto& v : environment) {
        std::string entry = v.first + "=" + v.second;
        // Only the variable that is too long is skipped; a shorter one after it may still go in.
        if (at + entry.size() + 1 > limit) continue;
        for (char c : entry) write8(env_segment, (uint16_t)at++, (uint8_t)c);
        write8(env_segment, (uint16_t)at++, 0);
    }
    write8(env_segment, (uint16_t)at, 0);
}

// Stops at the zero or after limit bytes, whichever comes first, so a missing terminator gives a
// cut string and no error. The offset wraps within the segment.
std::string Machine::Impl::read_string(uint16_t segment, uint16_t offset, size_t limit) {
    std::string s;
    for (size_t i = 0; i < limit; i++) {
        uint8_t c = read8(segment, (uint16_t)(offset + i));
        if (c == 0) break;
        s += (char)c;
    }
    return s;
}

// Turns a DOS name into a host path. The drive letter is dropped, so all drives and relative names
// start at the sandbox. With a host directory "data", C:\DATA\NOTE.TXT becomes "data/NOTE.TXT"
// below the sandbox, or "data/note.txt" when it is to be created. host_path is set only on
// success.
bool Machine::Impl::sandbox_path(const std::string& dos_name, bool for_create, std::string& host_path) {
    if (sandbox.empty() || dos_name.empty()) return false;
    std::string name = dos_name;
    if (name.size() >= 2 && name[1] == ':') name = name.substr(2);
    std::vector<std::string> parts;
    std::string part;
    // The loop runs one step past the end and supplies a slash there, so the last part is stored
    // by the same code as the others.
    for (size_t i = 0; i <= name.size(); i++) {
        char c = i < name.size() ? name[i] : '/';
        if (c == '\\' || c == '/') {
            if (part == "..") return false;  // nothing outside the sandbox
            if (!part.empty() && part != ".") parts.push_back(part);
            part.clear();
        } else {
            if (c < 0x20 || c == ':' || c == '*' || c == '?') return false;
            part += c;
        }
    }
    // A bare root or drive names no file and is refused.
    if (parts.empty()) return false;
    // DOS names ignore case: each part is matched against what is there.
    std::string path = sandbox;
    for (size_t i = 0; i < parts.size(); i++) {
        std::string found;
        if (DIR* d = opendir(path.c_str())) {
            while (dirent* e = readdir(d)) {
                // If two host names differ only in case, the first one the directory listing gives
                // is used.
                if (lower(e->d_name) == lower(parts[i])) {
                    found = e->d_name;
                    break;
                }
            }
            closedir(d);
        } else {
            return false;
        }
        bool last = i + 1 == parts.size();
        if (found.empty()) {
            if (!last || !for_create) {
                // A missing directory fails here, which callers report as path not found. A
                // missing last part still succeeds, with the name as given, so that the caller's
                // own stat reports file not found. New files get lower-case names.
                if (!last) return false;
                found = parts[i];
            } else {
                found = lower(parts[i]);
            }
        }
        path += "/" + found;
    }
    host_path = path;
    return true;
}

void Machine::Impl::dos_services(Regs& r) {
    switch (r.ah()) {
        case 0x02: {
            char c = (char)r.dl();
            console += c;
            teletype((uint8_t)c);
            r.set_ah_al(r.ah(), (uint8_t)c);
            break;
        }
        case 0x09: {
            // The count is bounded by one segment, so a string without its dollar sign ends after
            // 64 KiB.
            for (uint32_t i = 0; i < 0x10000; i++) {
                char c = (char)read8(r.ds, (uint16_t)(r.dx() + i));
                if (c == '$') break;
                console += c;
                teletype((uint8_t)c);
            }
            r.set_ah_al(r.ah(), '$');
            break;
        }
        case 0x0B: {
            // The question goes through the int 16h vector, so a program that hooks the keyboard
            // service is asked too. The current interrupt state is passed on in the flags, and the
            // key itself stays in the buffer.
            Regs k = {};
            k.set_ax(0x0100);
            k.flags = (uint16_t)(0x0002 | (interrupts ? flag_interrupt : 0));
            raise_interrupt(0x16, k);
            r.set_ah_al(r.ah(), k.zero() ? 0x00 : 0xFF);
            break;
        }
        case 0x1A: dta = FarPtr{r.dx(), r.ds}; break;
        case 0x25: set_vector(r.al(), FarPtr{r.dx(), r.ds}); break;
        case 0x2F:
            r.es = dta.segment;
            r.set_bx(dta.offset);
            break;
        // Reports DOS 5.0: the major version in AL and the minor in AH.
        case 0x30: r.set_ax(0x0005); r.set_bx(0); r.set_cx(0); break;
        case 0x31: end_process(ProgramState::resident, r.al(), r.dx());
        case 0x33:
            if (r.al() == 0x00) {
                r.set_dh_dl(r.dh(), break_check);
            } else if (r.al() == 0x01) {
                break_check = r.dl() ? 1 : 0;
            }
            break;
        case 0x34:
            // The caller gets the flag's address and can then read it at any time without another
            // DOS call.
            r.es = dos_data_segment;
            r.set_bx(dos_indos_offset);
            break;
        case 0x5D:
            if (r.al() != 0x06) {
                fail(r, error_invalid_function);
                break;
            }
            // The critical-error byte's address comes back in DS:SI, and InDOS is the byte after
            // it.
            r.ds = dos_data_segment;
            r.set_si(dos_critical_error_offset);
            succeed(r);
            break;
        case 0x35: {
            FarPtr v = vector(r.al());
            r.es = v.segment;
            r.set_bx(v.offset);
            break;
        }
        case 0x49:
            if (free_block(r.es))
                succeed(r);
            else
                fail(r, error_invalid_block);
            break;
        case 0x4C: end_process(ProgramState::exited, r.al(), 0);
        case 0x50: set_current_psp(r.bx()); break;
        case 0x51:
        case 0x62: r.set_bx(current_psp()); break;
        case 0x52:
            r.es = dos_data_segment;
            r.set_bx(dos_lists_offset);
            break;
        case 0x36: {
            // One 512-byte sector a cluster.
            uint32_t clusters = disk_free / 512;
            r.set_ax(1);
            // The count is capped at what BX can hold. 1 MiB free gives 2048 clusters; a rest
            // below 512 bytes is not counted.
            r.set_bx((uint16_t)(clusters > 0xFFFF ? 0xFFFF : clusters));
            r.set_cx(512);
            r.set_dx(0xFFFF);
            break;
        }
        case 0x3C:
        case 0x3D:
        case 0x3E:
        case 0x3F:
        case 0x40:
        case 0x41:
        case 0x42:
        case 0x43:
        case 0x56: dos_file_services(r); break;
        // Unknown functions fail with carry set, so a program can test for a service and go
        // without it.
        default: fail(r, error_invalid_function); break;
    }
}

bool Machine::Impl::dos_call_fails(uint8_t function, uint16_t& error) {
    // The number is taken before the increment, so the first call is 0. Calls are counted whether
    // or not they fail, and since the number goes up each time, a fault hits once.
    uint32_t n = dos_call_counts[function]++;
    for (const DosFault& f : dos_faults) {
        if (f.function == function && f.at == n) {
            // An error of 0 is passed on as it is, and the caller picks the effect: a half-length
            // transfer for read and write, access denied for the others.
            error = f.error;
            return true;
        }
    }
    return false;
}

// nth counts from 0, from the last reset: with 2, the third counted call fails.
void Machine::fail_dos_call(uint8_t function, uint32_t nth, uint16_t error) {
    impl().dos_faults.push_back(Impl::DosFault{function, nth, error});
}

uint32_t Machine::dos_calls(uint8_t function) const {
    // A lookup that adds no entry; a function that was not called counts as 0.
    auto it = impl_->dos_call_counts.find(function);
    return it == impl_->dos_call_counts.end() ? 0 : it->second;
}

// Faults are dropped together with the counts, because their positions refer to those counts.
void Machine::reset_dos_calls() {
    impl().dos_call_counts.clear();
    impl().dos_faults.clear();
}

size_t Machine::open_files() const { return impl_->files.size(); }

// While set, file writes report full success and store nothing. Cutting a file with a write of
// zero bytes still works.
void Machine::set_writes_lie(bool lie) { impl().writes_lie = lie; }

void Machine::set_disk_free(uint32_t bytes) { impl().disk_free = bytes; }

// Looks at the owner's write bit in the mode, not at whether this process could write.
bool Machine::Impl::read_only(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

void Machine::Impl::dos_file_services(Regs& r) {
    uint8_t function = r.ah();
    if (function == 0x56) {
        uint16_t injected = 0;
        // The fault is tried before the names are looked at, so an ordered failure changes nothing
        // on the host.
        if (dos_call_fails(function, injected)) return fail(r, injected ? injected : (uint16_t)error_access_denied);
        std::string from, to;
        if (!sandbox_path(read_string(r.ds, r.dx(), path_limit), false, from) ||
            !sandbox_path(read_string(r.es, r.di(), path_limit), true, to))
            return fail(r, error_path_not_found);
        struct stat st;
        if (stat(from.c_str(), &st) != 0) return fail(r, error_file_not_found);
        // DOS renames only to a name that is free.
        if (!S_ISREG(st.st_mode) || stat(to.c_str(), &st) == 0) return fail(r, error_access_denied);
        if (rename(from.c_str(), to.c_str()) != 0) return fail(r, error_access_denied);
        return succeed(r);
    }
    if (function == 0x43) {
        // A file the host may not write is read-only; set and clear only
        // change that.
        std::string path;
        if (!sandbox_path(read_string(r.ds, r.dx(), path_limit), false, path)) return fail(r, error_path_not_found);
        struct stat st;
        if (stat(path.c_str(), &st) != 0) return fail(r, error_file_not_found);
        if (r.al() == 0) {
            // Directories report 10h. Files report the archive bit 20h, with 01h added when
            // read-only.
            r.set_cx(S_ISDIR(st.st_mode) ? 0x10 : read_only(st) ? 0x21 : 0x20);
            return succeed(r);
        }
        if (r.al() != 1) return fail(r, error_invalid_function);
        // Setting read-only removes the write bits of all users, and clearing it gives back just
        // the owner's: 0644 becomes 0444 and then 0644 again. The other DOS attributes in CX are
        // ignored.
        mode_t mode = (r.cx() & 1) ? (st.st_mode & ~(mode_t)0222) : (st.st_mode | S_IWUSR);
        if (chmod(path.c_str(), mode) != 0) return fail(r, error_access_denied);
        return succeed(r);
    }
    if (function == 0x3C || function == 0x3D || function == 0x41) {
        uint16_t injected = 0;
        if (dos_call_fails(function, injected)) return fail(r, injected ? injected : (uint16_t)error_access_denied);
        std::string name = read_string(r.ds, r.dx(), path_limit);
        std::string path;
        // Only create may name a new file. Open and delete get a path even if the file is missing,
        // and the stat below tells.
        if (!sandbox_path(name, function == 0x3C, path)) return fail(r, error_path_not_found);
        if (function == 0x41) {
            struct stat st;
            if (stat(path.c_str(), &st) != 0) return fail(r, error_file_not_found);
            if (!S_ISREG(st.st_mode) || read_only(st) || unlink(path.c_str()) != 0) return fail(r, error_access_denied);
            return succeed(r);
        }
        int handle = first_file_handle;
        while (handle <= last_file_handle && files.count(handle)) handle++;
        // A free handle is secured before the file is touched. Otherwise a create with a full
        // table would empty an existing file and then fail.
        if (handle > last_file_handle) return fail(r, error_too_many_files);
        struct stat st;
        bool exists = stat(path.c_str(), &st) == 0;
        if (exists && !S_ISREG(st.st_mode)) return fail(r, error_access_denied);
        // As DOS: a read-only file is neither created over nor opened for
        // writing (the host's owner may write it all the same).
        if (exists && read_only(st) && (function == 0x3C || (r.al() & 3) != 0)) return fail(r, error_access_denied);
        FILE* f = nullptr;
        if (function == 0x3C) {
            f = fopen(path.c_str(), "w+b");
        } else {
            if (!exists) return fail(r, error_file_not_found);
            // The low two bits of AL are the access mode: 0 opens for reading, and other values
            // open for both reading and writing. Neither mode creates or cuts the file.
            f = fopen(path.c_str(), (r.al() & 3) == 0 ? "rb" : "r+b");
        }
        if (!f) return fail(r, error_access_denied);
        // The table entry is made after the open has succeeded, so a failed call uses up no
        // handle.
        files[handle].file = f;
        r.set_ax((uint16_t)handle);
        return succeed(r);
    }

    int handle = r.bx();
    if (function == 0x40 && (handle == 1 || handle == 2)) {
        // Standard output goes to the screen as DOS writes it, past the
        // int 10h vector.
        for (uint16_t i = 0; i < r.cx(); i++) {
            char c = (char)read8(r.ds, (uint16_t)(r.dx() + i));
            console += c;
            teletype((uint8_t)c);
        }
        r.set_ax(r.cx());
        return succeed(r);
    }
    // Standard input is always at its end: the read succeeds with 0 bytes.
    if (function == 0x3F && handle == 0) {
        r.set_ax(0);
        return succeed(r);
    }
    auto it = files.find(handle);
    // Calls on the standard handles above and on unknown handles have returned by now, so they are
    // not counted for the ordered faults.
    if (it == files.end()) return fail(r, error_invalid_handle);
    FILE* f = it->second.file;
    uint16_t injected = 0;
    uint16_t count = r.cx();
    if (dos_call_fails(function, injected)) {
        if (injected == 0 && (function == 0x3F || function == 0x40)) {
            // A short transfer that succeeds, as on a disk that fills up: a request for 100 bytes
            // moves 50 and returns 50.
            count = (uint16_t)(count / 2);
        } else {
            if (function == 0x3E) {
                // The handle is gone whatever the close reports.
                fclose(f);
                files.erase(it);
            }
            return fail(r, injected ? injected : (uint16_t)error_access_denied);
        }
    }
    switch (function) {
        case 0x3E:
            fclose(f);
            files.erase(it);
            return succeed(r);
        case 0x3F: {
            std::vector<uint8_t> buffer(count);
            // At the end of the file fewer bytes come back, down to 0, and that counts as success.
            // Only the bytes read are copied to the caller.
            size_t got = buffer.empty() ? 0 : fread(buffer.data(), 1, buffer.size(), f);
            for (size_t i = 0; i < got; i++) write8(r.ds, (uint16_t)(r.dx() + i), buffer[i]);
            r.set_ax((uint16_t)got);
            return succeed(r);
        }
        case 0x40: {
            // Tests the caller's CX and not count: a 1-byte write halved by a fault has count 0
            // but must not cut the file.
            if (r.cx() == 0) {
                // A write of nothing cuts the file at the position.
                fflush(f);
                if (ftruncate(fileno(f), ftell(f)) != 0) return fail(r, error_access_denied);
                r.set_ax(0);
                return succeed(r);
            }
            if (count == 0) {
                r.set_ax(0);
                return succeed(r);
            }
            if (writes_lie) {
                // A full disk that reports every byte written, as DOSBox's
                // does, and keeps none.
                r.set_ax(count);
                return succeed(r);
            }
            std::vector<uint8_t> buffer(count);
            for (size_t i = 0; i < buffer.size(); i++) buffer[i] = read8(r.ds, (uint16_t)(r.dx() + i));
            fseek(f, 0, SEEK_CUR);  // between reads and writes
            size_t put = fwrite(buffer.data(), 1, buffer.size(), f);
            fflush(f);
            // Storing nothing is an error, while a partial write succeeds with the smaller count
            // in AX, which the caller has to compare with its request.
            if (put == 0) return fail(r, error_access_denied);
            r.set_ax((uint16_t)put);
            return succeed(r);
        }
        case 0x42: {
            // CX:DX is one signed 32-bit offset. FFFF:FFFE is -2, which with AL 2 goes to two
            // bytes before the end.
            int32_t offset = (int32_t)((uint32_t)r.cx() << 16 | r.dx());
            int whence = r.al() == 0 ? SEEK_SET : r.al() == 1 ? SEEK_CUR : r.al() == 2 ? SEEK_END : -1;
            if (whence < 0) return fail(r, error_invalid_function);
            if (fseek(f, offset, whence) != 0) return fail(r, error_invalid_function);
            long at = ftell(f);
            // The new position comes back in DX:AX, so moving by 0 from the end yields the file's
            // size.
            r.set_ax((uint16_t)at);
            r.set_dx((uint16_t)((uint32_t)at >> 16));
            return succeed(r);
        }
        default: return fail(r, error_invalid_function);
    }
}

// Writes the byte whose address function 5D06h hands out, so a program watching it sees the change
// without a DOS call.
void Machine::set_dos_critical_error(uint8_t value) {
    impl_->write8(dos_data_segment, dos_critical_error_offset, value);
}

}  // namespace sim
