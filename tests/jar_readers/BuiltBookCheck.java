import bookreader.Book;
import bookreader.ReaderMidlet;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;

/**
 * Reads the jars of one book made by the jar builder through each jar's own main class and
 * compares the contents and texts with the chapters the book was made of.
 *
 * BuiltBookCheck EXPECTED PHONE_TYPE=JAR:JAR... ...   (one argument per module's book)
 *
 * EXPECTED holds one line per chapter, in book order: title TAB cut TAB file of its expected
 * text (UTF-8). A chapter with cut 1 must come as parts "title(1)", "title(2)" ... over more
 * than one jar, whose texts together are the expected text.
 */
public final class BuiltBookCheck {
    static int failures;

    static void check(boolean ok, String what) {
        if (!ok) {
            failures++;
            System.out.println("FAIL: " + what);
        }
    }

    /** One text entry read through the reader core. */
    static final class Read {
        final String title;
        final String text;
        final int jar;

        Read(String title, String text, int jar) {
            this.title = title;
            this.text = text;
            this.jar = jar;
        }
    }

    public static void main(String[] args) throws Exception {
        List<String> expected = Files.readAllLines(Path.of(args[0]), StandardCharsets.UTF_8);
        for (int b = 1; b < args.length; b++) {
            String[] book = args[b].split("=", 2);
            ReaderHarness.Module module = ReaderHarness.MODULES[Integer.parseInt(book[0])];
            String[] jars = book[1].split(":");
            int before = failures;
            List<Read> read = new ArrayList<>();
            for (int j = 0; j < jars.length; j++) {
                try {
                    readJar(module, Path.of(jars[j]), j + 1, read);
                } catch (IOException | ReflectiveOperationException e) {
                    check(false, jars[j] + ": " + e);
                }
            }
            compare(module, expected, read);
            System.out.println(module.archive + ": " + jars.length + " jars, "
                               + (failures == before ? "all checks passed" : (failures - before) + " check(s) failed"));
        }
        System.exit(failures == 0 ? 0 : 1);
    }

    static String field(String text, String key) {
        for (String line : text.split("\r\n")) {
            if (line.startsWith(key + ": ")) {
                return line.substring(key.length() + 2);
            }
        }
        return null;
    }

    /** The text of a phone text entry, decoded here from its bytes alone. */
    static String decodeEntry(byte[] bytes, boolean lengthHeader, String what) {
        check(bytes.length >= 2 && (bytes[0] & 0xFF) == 0xFF && (bytes[1] & 0xFF) == 0xFE, what + ": byte-order mark");
        int start = 2;
        if (lengthHeader) {
            start = 16;
            String digits = new String(bytes, 2, 10, StandardCharsets.US_ASCII);
            check(digits.equals(String.format("%010d", bytes.length - start)), what + ": length header " + digits);
            check(bytes[12] == 0x0D && bytes[13] == 0 && bytes[14] == 0x0A && bytes[15] == 0, what + ": header line end");
        }
        return new String(bytes, start, bytes.length - start, StandardCharsets.UTF_16LE);
    }

    static void readJar(ReaderHarness.Module module, Path jar, int jarNo, List<Read> read)
            throws IOException, ReflectiveOperationException {
        String what = module.archive + " jar " + jarNo;
        try (ZipFile zip = new ZipFile(jar.toFile());
             ReaderHarness.JarLoader loader = new ReaderHarness.JarLoader(jar, module.mainClass)) {
            String manifest = new String(zip.getInputStream(zip.getEntry("META-INF/MANIFEST.MF")).readAllBytes(),
                                         StandardCharsets.UTF_8);
            String mainClass = ReaderHarness.mainClassOf(zip);
            check(mainClass.equals(module.mainClass), what + ": manifest names " + mainClass);

            // The descriptor beside the jar: its size and a main class the jar holds.
            Path jadPath = jar.resolveSibling(jar.getFileName().toString().replaceAll("\\.jar$", ".jad"));
            String jad = new String(Files.readAllBytes(jadPath), StandardCharsets.UTF_8);
            check(String.valueOf(Files.size(jar)).equals(field(jad, "MIDlet-Jar-Size")),
                  what + ": MIDlet-Jar-Size " + field(jad, "MIDlet-Jar-Size") + ", the jar has " + Files.size(jar));
            String midlet = field(jad, "MIDlet-1");
            String jadClass = midlet == null ? "" : midlet.substring(midlet.lastIndexOf(", ") + 2);
            check(zip.getEntry(jadClass.replace('.', '/') + ".class") != null, what + ": JAD class " + jadClass + " not in the jar");
            String name = field(manifest, "MIDlet-Name");
            check(name != null && name.equals(field(jad, "MIDlet-Name")), what + ": MIDlet-Name of manifest and JAD");

            Class<?> main = loader.loadClass(mainClass);
            check(main.getClassLoader() == loader, what + ": main class not loaded from the jar");
            Book book = ((ReaderMidlet) main.getDeclaredConstructor().newInstance()).newBook();
            book.open();
            if (!module.vorn) {
                check(book.name().equals(name), what + ": book name " + book.name() + ", manifest " + name);
            }
            int texts = 0;
            for (ZipEntry e : Collections.list(zip.entries())) {
                texts += e.getName().matches("[0-9]+\\.txt") ? 1 : 0;
            }
            check(book.size() == texts, what + ": contents list " + book.size() + " of " + texts + " text entries");
            check(book.size() > 0 && book.chapter(0).title.equals("关于"), what + ": about entry first");
            for (int i = 0; i < book.size(); i++) {
                String entryName = book.chapter(i).name;
                check(entryName.equals(i + ".txt"), what + ": entry " + i + " is " + entryName);
                ZipEntry entry = zip.getEntry(entryName);
                if (entry == null) {
                    check(false, what + ": no entry " + entryName);
                    continue;
                }
                byte[] bytes = zip.getInputStream(entry).readAllBytes();
                if (!module.vorn) {
                    check(book.chapter(i).size == bytes.length - 2, what + ": size of " + entryName);
                }
                String text = book.text(i);
                check(text.equals(decodeEntry(bytes, module.vorn, what + " " + entryName)),
                      what + ": " + entryName + " read differs from its bytes");
                if (i == 0) {
                    check(text.contains("标题:测试书"), what + ": about text");
                } else {
                    read.add(new Read(book.chapter(i).title, text, jarNo));
                }
            }
        }
    }

    /** Every chapter once, in order, with exactly its text; nothing else. */
    static void compare(ReaderHarness.Module module, List<String> expected, List<Read> read) throws IOException {
        int at = 0;
        for (String line : expected) {
            String[] f = line.split("\t");
            String title = f[0];
            String want = Files.readString(Path.of(f[2]), StandardCharsets.UTF_8);
            String what = module.archive + ": chapter " + title;
            if (f[1].equals("0")) {
                boolean there = at < read.size() && read.get(at).title.equals(title);
                check(there, what + " not next in the contents");
                if (there) {
                    check(read.get(at).text.equals(want), what + ": text differs");
                    at++;
                }
                continue;
            }
            StringBuilder whole = new StringBuilder();
            int parts = 0;
            int firstJar = -1;
            int lastJar = -1;
            while (at < read.size() && read.get(at).title.equals(title + "(" + (parts + 1) + ")")) {
                Read part = read.get(at++);
                check(!part.text.isEmpty(), what + ": empty part " + (parts + 1));
                whole.append(part.text);
                firstJar = parts == 0 ? part.jar : firstJar;
                lastJar = part.jar;
                parts++;
            }
            check(parts >= 2 && lastJar > firstJar, what + ": " + parts + " parts in jars " + firstJar + ".." + lastJar);
            check(whole.toString().equals(want), what + ": the parts together differ from the chapter");
        }
        for (; at < read.size(); at++) {
            check(false, module.archive + ": unexpected entry " + read.get(at).title);
        }
    }
}
