import bookreader.Book;
import bookreader.EntrySource;
import bookreader.Format;
import bookreader.PhoneText;
import bookreader.ReaderMidlet;

import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.LocalDateTime;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;
import java.util.zip.ZipOutputStream;

/**
 * Checks the JAR reader programs on the JDK: books laid out as the book builder writes them are
 * read back through each module's main class, and the four template archives are checked.
 *
 * ReaderHarness TEMPLATE_DIR WORK_DIR
 */
public final class ReaderHarness {
    /** One reader module as the book builder writes its jars. */
    static final class Module {
        final String archive;
        final String mainClass;
        final String iconField;      // icon of MIDlet-1 in the manifest
        final boolean vorn;          // "index.txt" phone text index, texts with the length header
        final boolean leadingZero;   // string index starts with "0"
        final String credits;

        Module(String archive, String mainClass, String iconField, boolean vorn, boolean leadingZero, String credits) {
            this.archive = archive;
            this.mainClass = mainClass;
            this.iconField = iconField;
            this.vorn = vorn;
            this.leadingZero = leadingZero;
            this.credits = credits;
        }

        int textMode() {
            return vorn ? 1 : 0;
        }
    }

    static final String RULE = "----------------------------";
    static final String LONG_CREDITS = RULE + "QuilloBookReader v1.0 Maker credit Email: a@b.c Home: h.example   Town, Land 2008 " + RULE + " ";
    static final String SHORT_CREDITS = RULE + "QuilloBookReader v1.0   Town, Land 2008 " + RULE + " ";
    static final Module[] MODULES = {
        new Module("vorn.jar", "Zudadav.MEMIDlet", "", true, false, null),
        new Module("ebook.jar", "QuilloBook", "/icon.png", false, true, LONG_CREDITS),
        new Module("javabook.jar", "javabook.JavaBook", "/icon.png", false, false, LONG_CREDITS),
        new Module("tarnbook.jar", "DizeVuve", "/icon.png", false, true, SHORT_CREDITS),
    };

    static final String ABOUT = RULE + "\r\nQuilloBookReader v1.0\r\n本电子书相关信息:\r\n标题:测试书\r\n\r\n相关声明：\r\n\u3000\u3000说明";
    /** Title and text of the chapters after the about entry. */
    static final String[][] CHAPTERS = {
        {"第一章 开始", "第一行\n第二行\n"},
        {"第二章,上,下", "a,b,c\n逗号,在标题里\n"},
        {"/斜线开头的标题", "标题以斜线开头\n"},
        {"长".repeat(100), "长标题的字符串超过255字节\n"},
        {"第五章(1)", "短\n".repeat(3000)},
        {"空章", ""},
    };

    static int failures;

    static void check(boolean ok, String what) {
        if (!ok) {
            failures++;
            System.out.println("FAIL: " + what);
        }
    }

    public static void main(String[] args) throws Exception {
        Path templates = Path.of(args[0]);
        Path work = Path.of(args[1]);
        Files.createDirectories(work);
        checkPhoneText();
        checkBrokenIndexes();
        for (Module module : MODULES) {
            checkTemplate(module, templates.resolve(module.archive));
            for (boolean aboutOnly : new boolean[] {false, true}) {
                try {
                    readBackBook(module, templates.resolve(module.archive), work, aboutOnly);
                } catch (IOException e) {
                    check(false, module.archive + (aboutOnly ? " (about entry only)" : "") + ": " + e);
                }
            }
        }
        System.out.println(failures == 0 ? "all checks passed" : failures + " check(s) failed");
        System.exit(failures == 0 ? 0 : 1);
    }

    // ---- the entry formats, written as the book builder writes them ----

    static byte[] utf16le(String text) {
        return text.getBytes(StandardCharsets.UTF_16LE);
    }

    static byte[] phoneText(String text, int mode) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        byte[] body = utf16le(text);
        out.write(0xFF);
        out.write(0xFE);
        if (mode == 1) {
            out.writeBytes(String.format("%010d", body.length).getBytes(StandardCharsets.US_ASCII));
            out.writeBytes(new byte[] {0x0D, 0, 0x0A, 0});
        }
        out.writeBytes(body);
        return out.toByteArray();
    }

    /** A 16-bit big-endian byte count, then the UTF-8 bytes. */
    static void putString(ByteArrayOutputStream out, String s) {
        byte[] utf8 = s.getBytes(StandardCharsets.UTF_8);
        out.write(utf8.length >> 8);
        out.write(utf8.length & 0xFF);
        out.writeBytes(utf8);
    }

    static byte[] strings(String... parts) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        for (String s : parts) {
            putString(out, s);
        }
        return out.toByteArray();
    }

    static String manifest(Module module, String bookName) {
        String vendor = "Corvane (h.example)";
        StringBuilder s = new StringBuilder();
        s.append("Manifest-Version: 1.0\r\n").append("MicroEdition-Configuration: CLDC-1.0\r\n")
         .append("MIDlet-Name: ").append(bookName).append("\r\n")
         .append("Created-By: ").append(vendor).append("\r\n")
         .append("MIDlet-Vendor: ").append(vendor).append("\r\n");
        if (module.vorn) {
            s.append("MIDlet-Icon: /icon.png\r\n");
        }
        s.append("MIDlet-1: ").append(bookName).append(", ").append(module.iconField).append(", ")
         .append(module.mainClass).append("\r\n")
         .append("MIDlet-Version: 1.0.0\r\n").append("MicroEdition-Profile: MIDP-1.0\r\n");
        return s.toString();
    }

    /** Entry names to bytes of one jar: template files, manifest, 0.txt, chapters, index, in that order. */
    static Map<String, byte[]> bookEntries(Module module, String bookName, List<String[]> entries) {
        Map<String, byte[]> out = new LinkedHashMap<>();
        out.put("META-INF/MANIFEST.MF", manifest(module, bookName).getBytes(StandardCharsets.UTF_8));
        List<byte[]> texts = new ArrayList<>();
        for (int i = 0; i < entries.size(); i++) {
            byte[] text = phoneText(entries.get(i)[1], module.textMode());
            texts.add(text);
            out.put(i + ".txt", text);
        }
        if (module.vorn) {
            StringBuilder index = new StringBuilder().append(entries.size()).append("\r\n");
            for (int i = 0; i < entries.size(); i++) {
                index.append(entries.get(i)[0]).append("\r\n/").append(i).append(".txt\r\n");
            }
            out.put("index.txt", phoneText(index.toString(), 1));
        } else {
            List<String> parts = new ArrayList<>();
            if (module.leadingZero) {
                parts.add("0");
            }
            parts.add(bookName);
            parts.add(Integer.toString(entries.size()));
            for (int i = 0; i < entries.size(); i++) {
                parts.add(i + ".txt," + (texts.get(i).length - 2) + "," + entries.get(i)[0]);
            }
            parts.add(module.credits);
            out.put("index", strings(parts.toArray(new String[0])));
        }
        return out;
    }

    static Path writeJar(Path template, Map<String, byte[]> entries, Path jar) throws IOException {
        try (ZipOutputStream out = new ZipOutputStream(Files.newOutputStream(jar));
             ZipFile in = new ZipFile(template.toFile())) {
            for (ZipEntry e : Collections.list(in.entries())) {
                out.putNextEntry(new ZipEntry(e.getName()));
                out.write(in.getInputStream(e).readAllBytes());
            }
            for (Map.Entry<String, byte[]> e : entries.entrySet()) {
                out.putNextEntry(new ZipEntry(e.getKey()));
                out.write(e.getValue());
            }
        }
        return jar;
    }

    // ---- reading back ----

    /** Builds a book jar on the module's template and reads it through the jar's own main class. */
    static void readBackBook(Module module, Path template, Path work, boolean aboutOnly) throws Exception {
        String what = module.archive + (aboutOnly ? " (about entry only)" : "");
        String bookName = "测试书_01";
        List<String[]> entries = new ArrayList<>();
        entries.add(new String[] {"关于", ABOUT});
        if (!aboutOnly) {
            entries.addAll(Arrays.asList(CHAPTERS));
        }
        Path jar = writeJar(template, bookEntries(module, bookName, entries), work.resolve("book-" + module.archive));

        try (URLClassLoader loader = new JarLoader(jar, module.mainClass);
             ZipFile zip = new ZipFile(jar.toFile())) {
            String mainClass = mainClassOf(zip);
            check(mainClass.equals(module.mainClass), what + ": manifest names " + mainClass);
            check(zip.getEntry(mainClass.replace('.', '/') + ".class") != null, what + ": main class missing");
            check(zip.getEntry("icon.png") != null, what + ": icon.png missing");
            ReaderMidlet midlet = (ReaderMidlet) loader.loadClass(mainClass).getDeclaredConstructor().newInstance();
            Book book = midlet.newBook();
            book.open();
            check(book.size() == entries.size(), what + ": contents hold " + book.size() + " entries");
            check(book.name().equals(module.vorn ? "" : bookName), what + ": book name " + book.name());
            for (int i = 0; i < Math.min(book.size(), entries.size()); i++) {
                String title = entries.get(i)[0];
                check(book.chapter(i).title.equals(title), what + ": title of entry " + i);
                check(book.chapter(i).name.equals(i + ".txt"), what + ": name of entry " + i);
                int size = module.vorn ? -1 : utf16le(entries.get(i)[1]).length;
                check(book.chapter(i).size == size, what + ": size of entry " + i);
                check(book.text(i).equals(entries.get(i)[1]), what + ": text of entry " + i);
            }
        }
    }

    /**
     * Loads the main class from the book jar itself, so that it finds the book's entries as its
     * resources; the shared reader classes come from the harness's class path.
     */
    static final class JarLoader extends URLClassLoader {
        final String mainClass;

        JarLoader(Path jar, String mainClass) throws IOException {
            super(new URL[] {jar.toUri().toURL()}, ReaderHarness.class.getClassLoader());
            this.mainClass = mainClass;
        }

        protected Class<?> loadClass(String name, boolean resolve) throws ClassNotFoundException {
            synchronized (getClassLoadingLock(name)) {
                if (!name.equals(mainClass)) {
                    return super.loadClass(name, resolve);
                }
                Class<?> c = findLoadedClass(name);
                return c != null ? c : findClass(name);
            }
        }
    }

    static String mainClassOf(ZipFile zip) throws IOException {
        String text = new String(zip.getInputStream(zip.getEntry("META-INF/MANIFEST.MF")).readAllBytes(), StandardCharsets.UTF_8);
        for (String line : text.split("\r\n")) {
            if (line.startsWith("MIDlet-1: ")) {
                String[] fields = line.substring(10).split(", ");
                return fields[fields.length - 1].trim();
            }
        }
        return "";
    }

    // ---- the template archives ----

    static void checkTemplate(Module module, Path path) throws IOException {
        String what = module.archive;
        try (ZipFile zip = new ZipFile(path.toFile())) {
            List<String> names = new ArrayList<>();
            for (ZipEntry e : Collections.list(zip.entries())) {
                String name = e.getName();
                names.add(name);
                check(!e.isDirectory(), what + ": folder entry " + name);
                check(e.getMethod() == ZipEntry.DEFLATED, what + ": not deflated: " + name);
                check(LocalDateTime.of(2000, 1, 1, 0, 0).equals(e.getTimeLocal()), what + ": time of " + name);
                // What the builder writes into each jar must not come with the template.
                check(!name.startsWith("META-INF/") && !name.equals("index") && !name.equals("index.txt")
                      && !name.matches("[0-9]+\\.txt"), what + ": per-book entry in template: " + name);
                if (name.endsWith(".class")) {
                    byte[] bytes = zip.getInputStream(e).readAllBytes();
                    check(bytes.length > 8 && (bytes[0] & 0xFF) == 0xCA && (bytes[1] & 0xFF) == 0xFE
                          && bytes[6] == 0 && bytes[7] == 51, what + ": class version of " + name);
                }
            }
            check(names.contains(module.mainClass.replace('.', '/') + ".class"), what + ": main class missing");
            check(names.contains("icon.png"), what + ": icon.png missing");
            check(names.contains("cover.png") == module.vorn, what + ": cover image");
        }
    }

    // ---- the format core on broken and edge input ----

    static byte[] hex(String s) {
        String[] parts = s.trim().split("\\s+");
        byte[] out = new byte[s.isBlank() ? 0 : parts.length];
        for (int i = 0; i < out.length; i++) {
            out[i] = (byte) Integer.parseInt(parts[i], 16);
        }
        return out;
    }

    static byte[] concat(byte[] a, byte[] b) {
        byte[] out = Arrays.copyOf(a, a.length + b.length);
        System.arraycopy(b, 0, out, a.length, b.length);
        return out;
    }

    static byte[] ascii(String s) {
        return s.getBytes(StandardCharsets.US_ASCII);
    }

    static void checkPhoneText() throws IOException {
        byte[] crlf = hex("0D 00 0A 00");
        // bytes, mode, expected text (null: refused)
        Object[][] cases = {
            {hex("FF FE"), 0, ""},
            {hex("FF FE 41 00 2D 4E"), 0, "A中"},
            {hex("FF FE 41 00 42"), 0, null},                                                // cut inside a character
            {hex("41 00"), 0, null},                                                         // no byte-order mark
            {hex(""), 0, null},
            {concat(concat(hex("FF FE"), ascii("0000000000")), crlf), 1, ""},
            {concat(concat(concat(hex("FF FE"), ascii("0000000002")), crlf), hex("41 00 42 00")), 1, "A"},
            {concat(concat(concat(hex("FF FE"), ascii("0000000010")), crlf), hex("41 00 42 00")), 1, null}, // cut entry
            {concat(concat(concat(hex("FF FE"), ascii("0000000003")), crlf), hex("41 00 42 00")), 1, null}, // cut inside a character
            {concat(concat(concat(hex("FF FE"), ascii("0000000005")), crlf), hex("41 00 42 00")), 1, null}, // one byte missing
            {concat(concat(concat(hex("FF FE"), ascii("00000000x2")), crlf), hex("41 00")), 1, null},
            {concat(concat(concat(hex("FF FE"), ascii("9999999999")), crlf), hex("41 00")), 1, null},
            {concat(concat(hex("FF FE"), ascii("0000000002")), hex("41 00 42 00 43 00")), 1, null},     // no CR LF
            {concat(hex("FF FE"), ascii("00000")), 1, null},
            {hex("FF FE 41 00"), 1, null},                                                   // mode 0 text in a mode 1 book
        };
        for (int i = 0; i < cases.length; i++) {
            String expected = (String) cases[i][2];
            String got;
            try {
                got = PhoneText.read(new ByteArrayInputStream((byte[]) cases[i][0]), (Integer) cases[i][1]);
            } catch (IOException e) {
                got = null;
            }
            check(expected == null ? got == null : expected.equals(got), "phone text case " + i + " gave " + got);
        }
        // An entry larger than the reader's bound is refused without reading it all into memory.
        InputStream endless = new InputStream() {
            long left = PhoneText.MAX_BYTES + 2L;
            public int read() {
                return left-- > 0 ? 0xFF : -1;
            }
            public int read(byte[] b, int off, int len) {
                if (left <= 0) {
                    return -1;
                }
                int n = (int) Math.min(len, left);
                Arrays.fill(b, off, off + n, (byte) 0xFF);
                left -= n;
                return n;
            }
        };
        boolean refused = false;
        try {
            PhoneText.read(endless, 0);
        } catch (IOException e) {
            refused = true;
        }
        check(refused, "an entry over the bound is refused");
    }

    static final class MapSource implements EntrySource {
        final Map<String, byte[]> entries = new HashMap<>();

        public InputStream open(String name) {
            byte[] data = entries.get(name);
            return data == null ? null : new ByteArrayInputStream(data);
        }
    }

    static void checkBrokenIndexes() {
        byte[] good = strings("0", "书_01", "1", "0.txt,4,关于", "credits");
        Object[][] cases = {
            // format, index entry name, index bytes, what
            {Format.EBOOK, "nothing", good, "missing index entry"},
            {Format.EBOOK, "index", Arrays.copyOf(good, good.length - 12), "string cut short"},
            {Format.EBOOK, "index", strings("0", "书_01", "3", "0.txt,4,关于"), "count beyond the entries"},
            {Format.EBOOK, "index", strings("0", "书_01", "1", "0.txt 4 关于", "c"), "entry without commas"},
            {Format.EBOOK, "index", strings("0", "书_01", "1", "0.txt,x,关于", "c"), "size not a number"},
            {Format.EBOOK, "index", strings("书_01", "1", "0.txt,4,关于", "c"), "leading 0 missing"},
            {Format.TARNBOOK, "index", strings("0", "书_01", "abc", "c"), "count not a number"},
            {Format.JAVABOOK, "index", strings("书_01", "-1", "c"), "negative count"},
            {Format.JAVABOOK, "index", hex("FF FF 41"), "string length beyond the entry"},
            {Format.VORN, "index.txt", phoneText("1\r\n关于\r\n0.txt\r\n", 1), "entry name without slash"},
            {Format.VORN, "index.txt", phoneText("3\r\n关于\r\n/0.txt\r\n", 1), "count beyond the lines"},
            {Format.VORN, "index.txt", phoneText("1\r\n关于\r\n/0.txt\r\n", 0), "index without length header"},
            {Format.VORN, "index.txt", phoneText("", 1), "empty index"},
        };
        for (Object[] c : cases) {
            MapSource source = new MapSource();
            source.entries.put((String) c[1], (byte[]) c[2]);
            Book book = new Book(source, (Format) c[0]);
            boolean refused = false;
            try {
                book.open();
            } catch (IOException e) {
                refused = true;
            }
            check(refused && book.size() == 0, "broken index refused: " + c[3]);
        }
        // An index cut at any byte is refused.
        Object[][] whole = {
            {Format.EBOOK, "index", good},
            {Format.JAVABOOK, "index", strings("书_01", "2", "0.txt,4,关于", "1.txt,6,第一章,上", "credits")},
            {Format.VORN, "index.txt", phoneText("2\r\n关于\r\n/0.txt\r\n第一章,上\r\n/1.txt\r\n", 1)},
        };
        for (Object[] c : whole) {
            byte[] index = (byte[]) c[2];
            int opened = 0;
            for (int cut = 0; cut <= index.length; cut++) {
                MapSource source = new MapSource();
                source.entries.put((String) c[1], Arrays.copyOf(index, cut));
                Book book = new Book(source, (Format) c[0]);
                try {
                    book.open();
                    opened++;
                    check(cut == index.length, c[1] + " cut to " + cut + " of " + index.length + " bytes was read");
                } catch (IOException e) {
                    check(book.size() == 0 && e.getMessage() != null,
                          c[1] + " cut to " + cut + " bytes: contents left or no reason given");
                }
            }
            check(opened == 1, c[1] + ": the whole index opens");
        }
        // A size field below zero (an entry the builder could not measure) does not stop the book.
        MapSource source = new MapSource();
        source.entries.put("index", strings("书_01", "1", "0.txt,-2,关于", "c"));
        Book book = new Book(source, Format.JAVABOOK);
        try {
            book.open();
            check(book.size() == 1 && book.chapter(0).size == -2, "negative size field kept");
        } catch (IOException e) {
            check(false, "negative size field refused");
        }
    }
}
