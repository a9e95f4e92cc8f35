package bookreader;

import java.io.IOException;
import java.io.InputStream;

/**
 * The text entries of a book: FF FE, in mode 1 then ten ASCII digits with the byte length of the
 * text and CR LF in UTF-16LE, then the text in UTF-16LE.
 */
public final class PhoneText {
    /** Largest text entry read, in bytes; a larger one is refused. */
    public static final int MAX_BYTES = 8 * 1024 * 1024;
    /** Bytes of the mode 1 header. */
    static final int HEADER_BYTES = 16;

    private PhoneText() {}

    /**
     * Reads a whole entry and returns its text; IOException when its header is broken, the
     * entry is shorter than its header says or ends inside a character, or it is too large.
     */
    public static String read(InputStream in, int mode) throws IOException {
        return decode(readAll(in), mode);
    }

    /** The text of an entry's bytes. */
    public static String decode(byte[] data, int mode) throws IOException {
        if (data.length < 2 || (data[0] & 0xFF) != 0xFF || (data[1] & 0xFF) != 0xFE) {
            throw new IOException("no byte-order mark");
        }
        int start = 2;
        int end = data.length;
        if (mode == 1) {
            if (data.length < HEADER_BYTES || data[12] != 0x0D || data[13] != 0 || data[14] != 0x0A || data[15] != 0) {
                throw new IOException("no length header");
            }
            int length = 0;
            for (int i = 2; i < 12; i++) {
                int digit = data[i] - '0';
                if (digit < 0 || digit > 9 || length > (MAX_BYTES - digit) / 10) {
                    throw new IOException("bad length digits");
                }
                length = length * 10 + digit;
            }
            start = HEADER_BYTES;
            // A length beyond the entry's end means a cut entry: refused, as is a text
            // cut inside a character below.
            if (length > end - start) {
                throw new IOException("text cut short");
            }
            end = start + length;
        }
        if (((end - start) & 1) != 0) {
            throw new IOException("text cut inside a character");
        }
        char[] chars = new char[(end - start) / 2];
        for (int i = 0; i < chars.length; i++) {
            int at = start + 2 * i;
            chars[i] = (char) ((data[at] & 0xFF) | (data[at + 1] & 0xFF) << 8);
        }
        return new String(chars);
    }

    /** All bytes of a stream, at most MAX_BYTES. */
    static byte[] readAll(InputStream in) throws IOException {
        byte[] buffer = new byte[4096];
        int used = 0;
        try {
            for (;;) {
                if (used == buffer.length) {
                    if (used == MAX_BYTES) {
                        if (in.read() < 0) {
                            break;
                        }
                        throw new IOException("entry too large");
                    }
                    byte[] bigger = new byte[Math.min(MAX_BYTES, used * 2)];
                    System.arraycopy(buffer, 0, bigger, 0, used);
                    buffer = bigger;
                }
                int n = in.read(buffer, used, buffer.length - used);
                if (n < 0) {
                    break;
                }
                used += n;
            }
        } finally {
            in.close();
        }
        byte[] result = new byte[used];
        System.arraycopy(buffer, 0, result, 0, used);
        return result;
    }
}
