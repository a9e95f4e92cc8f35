package bookreader;

import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.DataOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.util.HashMap;
import java.util.Map;
import javax.microedition.lcdui.Command;
import javax.microedition.lcdui.Graphics;

/**
 * Drives the reader screen on test doubles of the phone's display classes (a 120 x 100 screen,
 * seven text rows a page): contents, paging through a chapter, moving between chapters, a chapter
 * that cannot be read, and going back.
 */
public final class CanvasCheck {
    static final int UP = -1, DOWN = -2, LEFT = -3, RIGHT = -4, FIRE = -5;
    static int failures;

    static void check(boolean ok, String what) {
        if (!ok) {
            failures++;
            System.out.println("FAIL: " + what);
        }
    }

    static final class MapSource implements EntrySource {
        final Map<String, byte[]> entries = new HashMap<>();

        public InputStream open(String name) {
            byte[] data = entries.get(name);
            return data == null ? null : new ByteArrayInputStream(data);
        }
    }

    static byte[] text(String s) {
        byte[] body = s.getBytes(StandardCharsets.UTF_16LE);
        byte[] out = new byte[body.length + 2];
        out[0] = (byte) 0xFF;
        out[1] = (byte) 0xFE;
        System.arraycopy(body, 0, out, 2, body.length);
        return out;
    }

    static Graphics paint(ReaderCanvas canvas) {
        Graphics g = new Graphics();
        canvas.paint(g);
        return g;
    }

    static Command command(ReaderCanvas canvas, int type) {
        for (Command c : canvas.commands) {
            if (c.type == type) {
                return c;
            }
        }
        throw new IllegalStateException("no command of type " + type);
    }

    public static void main(String[] args) throws IOException {
        StringBuilder longText = new StringBuilder();
        for (int i = 0; i < 30; i++) {
            longText.append(i % 3 == 0 ? "第" + i + "行，中文的一行字比屏幕更宽一些。" : "line " + i + " of ASCII words").append(i % 5 == 0 ? "\r\n" : "\n");
        }
        longText.append("\n最后一行");
        String[][] entries = {
            {"关于", "about\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n"},   // exactly one page
            {"第一章", longText.toString()},
            {"空章", ""},
            {"坏章", null},   // listed in the index, missing from the jar
            {"第五章", "x\n"},
        };
        MapSource source = new MapSource();
        ByteArrayOutputStream index = new ByteArrayOutputStream();
        DataOutputStream out = new DataOutputStream(index);
        out.writeUTF("0");
        out.writeUTF("书_01");
        out.writeUTF(Integer.toString(entries.length));
        for (int i = 0; i < entries.length; i++) {
            out.writeUTF(i + ".txt,0," + entries[i][0]);
            if (entries[i][1] != null) {
                source.entries.put(i + ".txt", text(entries[i][1]));
            }
        }
        out.writeUTF("credits");
        source.entries.put("index", index.toByteArray());

        ReaderMidlet midlet = new ReaderMidlet(Format.EBOOK) {};
        ReaderCanvas canvas = new ReaderCanvas(midlet, new Book(source, Format.EBOOK), null);

        Graphics g = paint(canvas);
        check(g.strings.size() == 1 + entries.length && g.strings.get(0).equals("目录")
              && g.strings.get(1).equals("关于") && g.strings.get(5).equals("第五章"), "contents: " + g.strings);

        canvas.keyPressed(99);            // a key without a game action is ignored
        canvas.keyPressed(FIRE);
        g = paint(canvas);
        check(g.strings.get(0).equals("1/1") && g.lines.size() == 7, "a text of seven lines is one page");
        canvas.keyPressed(DOWN);          // so down goes on to the next chapter, not to an empty page
        StringBuilder seen = new StringBuilder();
        int pages = 0;
        for (;;) {
            g = paint(canvas);
            if (!g.strings.get(1).equals("第一章")) {
                break;
            }
            pages++;
            check(g.lines.size() >= 1 && g.lines.size() <= 7, "page " + pages + " holds " + g.lines.size() + " lines");
            for (int i = 0; i < g.lines.size(); i++) {
                check(g.lineWidths.get(i) <= 118, "line wider than the screen: " + g.lines.get(i));
                check(g.lines.get(i).indexOf('\n') < 0 && g.lines.get(i).indexOf('\r') < 0, "line end drawn");
                seen.append(g.lines.get(i));
            }
            check(g.strings.get(0).startsWith(pages + "/"), "page number " + g.strings.get(0));
            canvas.keyPressed(DOWN);
        }
        check(pages > 2, "the chapter takes several pages");
        check(seen.toString().equals(longText.toString().replace("\r", "").replace("\n", "")),
              "paging shows every character once, in order");
        check(g.strings.get(0).equals("1/1") && g.lines.isEmpty(), "the empty chapter follows the last page");

        canvas.keyPressed(UP);            // back to the last page of the chapter before
        g = paint(canvas);
        check(g.strings.get(1).equals("第一章") && g.strings.get(0).equals(pages + "/" + pages), "up goes to the last page");
        check(g.lines.get(g.lines.size() - 1).equals("最后一行"), "last page ends with the last line");

        canvas.keyPressed(RIGHT);
        canvas.keyPressed(javax.microedition.lcdui.Canvas.KEY_NUM6);
        g = paint(canvas);
        check(g.strings.get(1).equals("坏章") && g.strings.contains("无法读取本章") && g.lines.isEmpty(),
              "a missing chapter shows a message: " + g.strings);
        canvas.keyPressed(RIGHT);
        canvas.keyPressed(RIGHT);         // already the last chapter
        g = paint(canvas);
        check(g.strings.get(1).equals("第五章") && g.lines.size() == 1 && g.lines.get(0).equals("x"), "last chapter");
        canvas.keyPressed(LEFT);
        canvas.keyPressed(LEFT);
        canvas.keyPressed(javax.microedition.lcdui.Canvas.KEY_NUM4);
        canvas.keyPressed(LEFT);          // already the first chapter
        g = paint(canvas);
        check(g.strings.get(1).equals("关于") && g.lines.size() == 7 && g.lines.get(0).equals("about"), "first chapter");

        canvas.commandAction(command(canvas, Command.BACK), canvas);
        g = paint(canvas);
        check(g.strings.get(0).equals("目录") && g.lines.isEmpty(), "back to the contents");
        canvas.keyPressed(UP);            // the mark wraps to the last entry
        canvas.keyPressed(javax.microedition.lcdui.Canvas.KEY_NUM5);
        g = paint(canvas);
        check(g.strings.get(1).equals("第五章"), "the mark wraps round: " + g.strings);

        canvas.commandAction(command(canvas, Command.EXIT), canvas);
        check(midlet.destroyed, "exit ends the program");

        // A jar without its index shows a message and takes keys without failing.
        ReaderCanvas empty = new ReaderCanvas(midlet, new Book(new MapSource(), Format.EBOOK), null);
        for (int key : new int[] {UP, DOWN, LEFT, RIGHT, FIRE}) {
            empty.keyPressed(key);
        }
        g = paint(empty);
        check(g.strings.contains("无法读取目录"), "missing index: " + g.strings);

        System.out.println(failures == 0 ? "all checks passed" : failures + " check(s) failed");
        System.exit(failures == 0 ? 0 : 1);
    }

}
