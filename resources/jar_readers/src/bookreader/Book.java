package bookreader;

import java.io.DataInputStream;
import java.io.EOFException;
import java.io.IOException;
import java.io.InputStream;
import java.util.Vector;

/** The contents and chapter texts of the book in a jar, read through one module's format. */
public final class Book {
    private final EntrySource source;
    private final Format format;
    private Vector chapters = new Vector();
    private String name = "";

    public Book(EntrySource source, Format format) {
        this.source = source;
        this.format = format;
    }

    /** Reads the index entry; IOException when it is missing or broken (the contents stay empty). */
    public void open() throws IOException {
        chapters.removeAllElements();
        name = "";
        InputStream in = openEntry(format.indexName);
        Vector read = new Vector();
        String bookName = "";
        try {
            if (format.blobIndex) {
                try {
                    bookName = readBlobIndex(in, format.leadingZero, read);
                } catch (EOFException e) {
                    throw new IOException("index cut short");
                }
            } else {
                readTextIndex(PhoneText.read(in, format.textMode), read);
            }
        } finally {
            in.close();
        }
        chapters = read;
        name = bookName;
    }

    /** The jar's MIDlet name as the string index gives it; empty for the text index. */
    public String name() {
        return name;
    }

    public int size() {
        return chapters.size();
    }

    public Chapter chapter(int index) {
        return (Chapter) chapters.elementAt(index);
    }

    /** The text of entry number index of the contents. */
    public String text(int index) throws IOException {
        return PhoneText.read(openEntry(chapter(index).name), format.textMode);
    }

    private InputStream openEntry(String entry) throws IOException {
        InputStream in = source.open(entry);
        if (in == null) {
            throw new IOException(entry);
        }
        return in;
    }

    /** "count", then for each entry its title line and its "/name" line. */
    static void readTextIndex(String text, Vector out) throws IOException {
        Vector lines = new Vector();
        int start = 0;
        while (start < text.length()) {
            int end = text.indexOf('\n', start);
            if (end < 0) {
                end = text.length();
            }
            int cut = end > start && text.charAt(end - 1) == '\r' ? end - 1 : end;
            lines.addElement(text.substring(start, cut));
            start = end + 1;
        }
        if (lines.isEmpty()) {
            throw new IOException("empty index");
        }
        int count = parseCount((String) lines.elementAt(0));
        if (count > (lines.size() - 1) / 2) {
            throw new IOException("index too short");
        }
        for (int i = 0; i < count; i++) {
            String title = (String) lines.elementAt(1 + 2 * i);
            String entry = (String) lines.elementAt(2 + 2 * i);
            if (!entry.startsWith("/") || entry.length() == 1) {
                throw new IOException("bad entry name");
            }
            out.addElement(new Chapter(title, entry.substring(1), -1));
        }
    }

    /**
     * ["0"], book name, count, one "name,size,title" per entry (the title may hold commas), then
     * the credits string, which must be there but is not kept. Returns the book name.
     */
    static String readBlobIndex(InputStream in, boolean leadingZero, Vector out) throws IOException {
        DataInputStream data = new DataInputStream(in);
        if (leadingZero && !"0".equals(data.readUTF())) {
            throw new IOException("index lacks its leading 0");
        }
        String bookName = data.readUTF();
        int count = parseCount(data.readUTF());
        for (int i = 0; i < count; i++) {
            String item = data.readUTF();
            int comma1 = item.indexOf(',');
            int comma2 = comma1 < 0 ? -1 : item.indexOf(',', comma1 + 1);
            if (comma1 < 1 || comma2 < 0) {
                throw new IOException("bad index entry");
            }
            int size = parseNumber(item.substring(comma1 + 1, comma2));
            out.addElement(new Chapter(item.substring(comma2 + 1), item.substring(0, comma1), size));
        }
        data.readUTF();  // the credits string, read only to find an index cut short
        return bookName;
    }

    private static int parseCount(String digits) throws IOException {
        int value = parseNumber(digits);
        if (value < 0) {
            throw new IOException("negative count in index");
        }
        return value;
    }

    private static int parseNumber(String digits) throws IOException {
        try {
            return Integer.parseInt(digits.trim());
        } catch (NumberFormatException e) {
            throw new IOException("bad number in index");
        }
    }
}
