package bookreader;

/** One entry of the book's contents. */
public final class Chapter {
    /** Title shown in the contents. */
    public final String title;
    /** Entry name in the jar, "%d.txt". */
    public final String name;
    /** Byte length of the UTF-16LE text as the string index gives it; -1 when the index has none. */
    public final int size;

    Chapter(String title, String name, int size) {
        this.title = title;
        this.name = name;
        this.size = size;
    }
}
