import bookreader.Format;
import bookreader.ReaderMidlet;

/** Main class of the EBOOK module's jars: string index starting with "0". */
public class QuilloBook extends ReaderMidlet {
    public QuilloBook() {
        super(Format.EBOOK);
    }
}
